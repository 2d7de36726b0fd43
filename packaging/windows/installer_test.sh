#!/usr/bin/env bash
# The setup program under Wine, in a fresh prefix of its own with a private HOME:
#
#   installer_test.sh SETUP_EXE SOURCE_DIR WORK_DIR VERSION MAIN_EXE
#   (VELQUIST_HOMEPAGE and VELQUIST_HELP_URL: the links the uninstall entry must hold)
#
# A silent install puts the program folder with its licence, the Start Menu shortcut, the App
# Paths entry and the uninstall entry in place, and our own scan finds our own install with its
# version and shortcut. The silent uninstall as the README tells it then removes all of it before
# it returns, with the log-on task, the Run entry and the first-run marker the program may have
# left; a second install into a folder of the user's choice, with the folder put on a PATH longer
# than an NSIS text, shows that the uninstaller removes only what it installed, and takes the
# folder off PATH again.
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 SETUP_EXE SOURCE_DIR WORK_DIR VERSION MAIN_EXE" >&2; exit 2; }
setup=$(realpath "$1") source=$(realpath "$2") work=$3 version=$4 main=$5
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/home"
work=$(realpath "$work")
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all
# No Mono or Gecko downloads, no menu entries written for the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot -i >/dev/null 2>&1 || true
wineserver -w
[ -f "$WINEPREFIX/system.reg" ] || fail "wineboot made no prefix"

c=$WINEPREFIX/drive_c
folder='C:\Program Files\Tessevant\Vel Quist'
unix_folder="$c/Program Files/Tessevant/Vel Quist"
shortcut="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vel Quist.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vel Quist'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
tasks=$c/windows/system32/tasks

# Runs a Windows program and waits until every process it started has ended.
run() { local rc=0; wine "$@" || rc=$?; wineserver -w; return $rc; }
reg_value() { wine reg query "$1" /v "$2" /reg:64 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
reg_default() { wine reg query "$1" /ve /reg:64 2>/dev/null | tr -d '\r' | sed -n 's/^ *([^)]*) *REG_[A-Z_]* *//p'; }
app_paths='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\velquist.exe'
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
path_before=$(reg_value "$environment" PATH)

# --- install ---
run "$setup" /S || fail "silent install failed"
for f in velquist.exe "$main" Uninstall.exe; do [ -f "$unix_folder/$f" ] || fail "$f not installed"; done
# Every resource is installed beside the executables, unchanged.
count=0
while IFS= read -r f; do
  cmp -s "$source/resources/$f" "$unix_folder/$f" || fail "resources/$f not installed as it is"
  count=$((count + 1))
done < <(cd "$source/resources" && find data lang skins -type f 2>/dev/null)
[ "$count" -gt 0 ] || fail "no resources to compare"
[ -f "$shortcut" ] || fail "no Start Menu shortcut"
description=$(lnkinfo "$shortcut" | sed -n 's/^[[:space:]]*Description[[:space:]]*: //p')
[ "$description" = "Finds the installed programs that have newer versions" ] ||
  fail "the shortcut's description is '$description'"
# The licence and the notices of what the executables hold, as the Windows editor shows them.
cmp -s <(sed 's/$/\r/' "$source/LICENSE") "$unix_folder/LICENSE.txt" || fail "LICENSE.txt is not the licence"
cmp -s <(sed 's/$/\r/' "$source/packaging/debian/copyright") "$unix_folder/COPYRIGHT.txt" ||
  fail "COPYRIGHT.txt is not the copyright file"
# velquist.exe by name for the shell, and PATH untouched unless asked.
[ "$(reg_default "$app_paths")" = "$folder\\velquist.exe" ] || fail "App Paths: '$(reg_default "$app_paths")'"
[ "$(reg_value "$app_paths" Path)" = "$folder" ] || fail "App Paths Path: '$(reg_value "$app_paths" Path)'"
[ "$(reg_value "$environment" PATH)" = "$path_before" ] || fail "PATH changed without being asked"

declare -A expected=(
  [DisplayName]="Vel Quist" [DisplayVersion]="$version" [Publisher]="Tessevant Ltd"
  [DisplayIcon]="$folder\\$main" [UninstallString]="\"$folder\\Uninstall.exe\""
  [QuietUninstallString]="\"$folder\\Uninstall.exe\" /S"
  [URLInfoAbout]="$VELQUIST_HOMEPAGE" [HelpLink]="$VELQUIST_HELP_URL")
for name in "${!expected[@]}"; do
  got=$(reg_value "$key" "$name")
  [ "$got" = "${expected[$name]}" ] || fail "uninstall entry $name is '$got', not '${expected[$name]}'"
done

# Every executable of the package carries the package's version.
velquist="$folder\\velquist.exe"
for f in velquist.exe "$main" Uninstall.exe; do
  out=$(wine "$velquist" inspect -- "$folder\\$f" | tr -d '\r')
  grep -q "numeric version 0*${version}\.0$" <<<"$out" || fail "$f has no version $version: $out"
  grep -q "ProductVersion  *$version$" <<<"$out" || fail "$f has no product version $version: $out"
done
out=$(wine "$velquist" inspect -- "Z:${setup//\//\\}" | tr -d '\r')
grep -q "ProductVersion  *$version$" <<<"$out" || fail "the setup program has no version $version: $out"

# Our own scan finds our own install: the uninstall entry with the main program's version
# resource and the Start Menu shortcut to it.
out=$(wine "$velquist" inventory --json | tr -d '\r')
entry=$(grep '"DisplayName": "Vel Quist"' <<<"$out") || fail "the inventory does not list Vel Quist: $out"
json_folder=${folder//\\/\\\\}
for field in "\"DisplayVersion\": \"$version\"" "\"FileVersion\": \"$version.0\"" \
             "\"ExeFullPath\": \"$json_folder\\\\$main\"" \
             '"ShortcutPath": "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Vel Quist.lnk"' \
             '"Bitness": 1'; do
  grep -qF "$field" <<<"$entry" || fail "inventory entry lacks $field: $entry"
done

# --- what the program leaves behind: its log-on task, an old Run entry, the rule file ---
cat >"$work/task.xml" <<EOF
<?xml version="1.0"?>
<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">
  <RegistrationInfo><Author>Tessevant Ltd</Author><Description>Vel Quist Initlization</Description></RegistrationInfo>
  <Triggers><LogonTrigger><StartBoundary>2007-01-01T17:00:00</StartBoundary></LogonTrigger></Triggers>
  <Actions><Exec><Command>$folder\\$main</Command><Arguments>-autorun</Arguments></Exec></Actions>
</Task>
EOF
run schtasks /Create /TN "Vel Quist" /XML "Z:${work//\//\\}\\task.xml" >/dev/null || fail "schtasks could not make the task"
[ -f "$tasks/Vel Quist" ] || fail "schtasks made no task file"
run reg add "$run_key" /v "Vel Quist" /t REG_SZ /d "\"$folder\\$main\" -autorun" /f /reg:64 >/dev/null
printf '[-SelfInfo-]\nver=3\n' >"$unix_folder/data/rule.ini"
settings='HKCU\Software\Tessevant\SettingStore\UpdateDetector'
run reg add "$settings" /v FirstRun /t REG_SZ /d FirstRun /f >/dev/null
run reg add "$settings" /v IsExit /t REG_SZ /d minimize /f >/dev/null

# --- uninstall silently as the README says, which returns only once all is removed: no wait
# for Wine's processes here (the uninstaller started from its folder hands over to a copy of
# itself and returns at once) ---
uninstall=$(reg_value "$key" UninstallString)
[ "$uninstall" = "\"$folder\\Uninstall.exe\"" ] || fail "UninstallString: $uninstall"
grep -E '^    (copy|start|del) .*velquist-uninstall\.exe' "$source/README.md" | sed 's/^    //; s/$/\r/' >"$work/uninstall.cmd"
[ "$(wc -l <"$work/uninstall.cmd")" -eq 3 ] || fail "the README's silent uninstall is not three lines: $(cat "$work/uninstall.cmd")"
wine cmd /c "Z:${work//\//\\}\\uninstall.cmd" >"$work/uninstall.log" 2>&1 || fail "silent uninstall failed: $(cat "$work/uninstall.log")"
[ ! -e "$unix_folder" ] || fail "left behind: $(cd "$unix_folder" && find . | tr '\n' ' ')"
[ ! -e "$c/Program Files/Tessevant" ] || fail "the empty Tessevant folder is left"
[ ! -e "$shortcut" ] || fail "the Start Menu shortcut is left"
wine reg query "$key" /reg:64 >/dev/null 2>&1 && fail "the uninstall entry is left"
[ -z "$(reg_value "$run_key" "Vel Quist")" ] || fail "the Run entry is left"
[ ! -e "$tasks/Vel Quist" ] || fail "the log-on task is left"
# A new install is a new first run; the user's settings stay.
[ -z "$(reg_value "$settings" FirstRun)" ] || fail "the first-run marker is left"
[ "$(reg_value "$settings" IsExit)" = minimize ] || fail "the user's settings were removed"
wine reg query "$app_paths" /reg:64 >/dev/null 2>&1 && fail "the App Paths entry is left"
[ "$(reg_value "$environment" PATH)" = "$path_before" ] || fail "the uninstall changed PATH"
wineserver -w
[ -z "$(find "$c/users" -iname velquist-uninstall.exe)" ] || fail "the uninstaller's copy is left"

# --- a folder of the user's choice that holds a file of the user's own ---
mkdir -p "$c/Tools/VQ"
echo mine >"$c/Tools/VQ/notes.txt"
# A PATH longer than the 1024 characters of an NSIS text, ending in ";", with the folder in it
# once more in another spelling: /PATH adds the folder once, the uninstaller takes off every
# spelling of it and leaves the rest as it was (but for the ";" at its end).
long_path="$path_before;C:\\$(printf 'x%.0s' $(seq 1100));"
run reg add "$environment" /v PATH /t REG_EXPAND_SZ /d "$long_path" /f /reg:64 >/dev/null
run "$setup" /S /PATH '/D=C:\Tools\VQ' || fail "silent install into C:\\Tools failed"
[ -f "$c/Tools/VQ/$main" ] || fail "/D did not choose the folder"
[ "$(reg_value "$key" InstallLocation)" = 'C:\Tools\VQ' ] || fail "InstallLocation is not the chosen folder"
[ "$(reg_value "$environment" PATH)" = "${long_path}C:\\Tools\\VQ" ] || fail "PATH after /PATH: $(reg_value "$environment" PATH)"
run "$setup" /S /PATH '/D=C:\Tools\VQ' || fail "a second install into C:\\Tools failed"
[ "$(reg_value "$environment" PATH)" = "${long_path}C:\\Tools\\VQ" ] || fail "PATH after a second /PATH: $(reg_value "$environment" PATH)"
run reg add "$environment" /v PATH /t REG_EXPAND_SZ /d "c:\\tools\\vq\\;${long_path}C:\\Tools\\VQ" /f /reg:64 >/dev/null
run 'C:\Tools\VQ\Uninstall.exe' /S || fail "uninstall from C:\\Tools failed"
[ "$(reg_value "$environment" PATH)" = "${long_path%;}" ] || fail "PATH after the uninstall: $(reg_value "$environment" PATH)"
[ "$(cd "$c/Tools/VQ" && find . -mindepth 1)" = ./notes.txt ] ||
  fail "the uninstaller did not leave exactly the user's file: $(cd "$c/Tools/VQ" && find . -mindepth 1 | tr '\n' ' ')"

echo "installer under Wine: ok"
