#!/usr/bin/env bash
# Every Wine prefix of a home at once: velquist machines, check/inventory/results/status --all
# against the reference service, hides per machine, the log-on start's notice with notify-send
# stood in for on PATH, and velquist autostart. Usage: machines_e2e.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/velquist-machines-e2e.XXXXXX)
service_pid=
trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/service.log" >&2 2>/dev/null; exit 1; }

# A home of its own: nothing of the real one is read.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
unset WINEPREFIX
mkdir -p "$HOME"
share=$XDG_DATA_HOME
minimal() {  # a whole prefix with no programs; $2: the architecture line
  mkdir -p "$1/drive_c/windows"
  printf 'WINE REGISTRY Version 2\n%s\n' "${2:-#arch=win64}" >"$1/system.reg"
  printf 'WINE REGISTRY Version 2\n' >"$1/user.reg"
}
XDG_CONFIG_HOME=$work/scratch "$build/tools/demo-machine/velquist-demo-machine" "$work/demo" >/dev/null
cp -a "$work/demo" "$HOME/.wine"
mkdir -p "$share/wineprefixes"
cp -a "$work/demo" "$share/wineprefixes/office"
mkdir -p "$share/wineprefixes/half/drive_c" && printf 'WINE REGISTRY Version 2\n' >"$share/wineprefixes/half/system.reg"
ln -s loop "$share/wineprefixes/loop"                      # a link loop
minimal "$work/outside"; ln -s "$work/outside" "$share/wineprefixes/outside"  # a link out of the place
# Steam: a game on its own folder, one on a second "disk" named by libraryfolders.vdf.
steam=$share/Steam
minimal "$steam/steamapps/compatdata/1245620/pfx"
printf '"AppState"\n{\n\t"appid"\t\t"1245620"\n\t"name"\t\t"ELDEN RING"\n}\n' >"$steam/steamapps/appmanifest_1245620.acf"
disk=$work/disk2/SteamLibrary
minimal "$disk/steamapps/compatdata/70/pfx" "#arch=win32"
printf '"AppState" { "name" "Half-Life" }\n' >"$disk/steamapps/appmanifest_70.acf"
printf '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n\t"1"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n}\n' \
  "$steam" "$disk" >"$steam/steamapps/libraryfolders.vdf"
# Bottles as a Flatpak, Lutris naming a prefix outside the usual places, PlayOnLinux.
minimal "$HOME/.var/app/com.usebottles.bottles/data/bottles/bottles/Gaming"
cp -a "$work/demo" "$work/Games-some-game"
mkdir -p "$share/lutris/games"
printf 'game:\n  exe: %s/drive_c/game.exe\n  prefix: %s\nname: Some Game\ngame_slug: some-game\nrunner: wine\n' \
  "$work/Games-some-game" "$work/Games-some-game" >"$share/lutris/games/some-game-1700000000.yml"
minimal "$HOME/.PlayOnLinux/wineprefix/Office2007" "#arch=win32"

v=("$build/app/cli/velquist")
expected="wine Wine
winetricks:half winetricks
winetricks:office winetricks
proton:1245620 Proton ELDEN RING
proton:70 Proton Half-Life
bottles:Gaming Bottles
lutris:some-game Lutris Some Game
playonlinux:Office2007 PlayOnLinux"
out=$("${v[@]}" machines --json) || fail "machines --json failed"
got=$(python3 -c 'import json,sys
for m in json.load(sys.stdin): print(" ".join(x for x in (m["name"], m["kind"], m["title"]) if x))' <<<"$out")
[ "$got" = "$expected" ] || fail "machines found: $got"
python3 - "$out" "$disk" <<'EOF' || fail "machines --json: $out"
import json, sys
m = {x["name"]: x for x in json.loads(sys.argv[1])}
assert m["wine"]["programs"] == 13 and m["wine"]["windows"].startswith("Windows") and m["wine"]["bitness"] == "64bit", m["wine"]
assert m["winetricks:half"]["broken"] and m["winetricks:half"]["problem"] == "no user.reg" and m["winetricks:half"]["programs"] is None
assert m["proton:70"]["path"] == sys.argv[2] + "/steamapps/compatdata/70/pfx" and m["proton:70"]["bitness"] == "32bit"
assert m["bottles:Gaming"]["programs"] == 0 and not m["bottles:Gaming"]["broken"]
assert len({x["dataFolder"] for x in m.values()}) == len(m)
EOF
out=$("${v[@]}" machines)
grep -q '^winetricks:half  *winetricks  *broken: no user.reg  *-  ' <<<"$out" || fail "machines: $out"
grep -q '^proton:1245620  *Proton (ELDEN RING)  ' <<<"$out" || fail "machines: $out"
grep -q '^8 machines, 1 of them broken$' <<<"$out" || fail "machines: $out"

# The reference service.
"$build/tools/update-service/velquist-service" --port 0 --data "$source/tools/update-service/data" \
  --state "$work/service.sqlite" >"$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 50); do grep -q ' at http://' "$work/service.log" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's|.* at http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$work/service.log" | head -n 1)
[ -n "$port" ] || fail "the reference service did not start"
service=http://127.0.0.1:$port/
"${v[@]}" settings set ServiceUrl "$service" >/dev/null

# No autostart entry yet; the first check makes it and says so, once.
"${v[@]}" autostart | grep -q '^Log-on start: off$' || fail "autostart before the first check"
"${v[@]}" check --all >"$work/all.txt" 2>"$work/all.err" || fail "check --all: $(cat "$work/all.txt" "$work/all.err")"
[ "$(grep -c 'the log-on start is now on' "$work/all.err")" = 1 ] || fail "the first check's notice: $(cat "$work/all.err")"
grep -q '^50% ' "$work/all.err" || fail "no progress: $(cat "$work/all.err")"
grep -q '^== wine (Wine) ' "$work/all.txt" || fail "no heading: $(cat "$work/all.txt")"
grep -q '^== proton:1245620 (Proton, "ELDEN RING") ' "$work/all.txt" || fail "no game name: $(cat "$work/all.txt")"
grep -A1 '^== winetricks:half ' "$work/all.txt" | grep -q '^Not checked: no user.reg$' || fail "broken: $(cat "$work/all.txt")"
grep -q '^8 machines: 7 checked, 0 failed, 1 not checked\. In all: 24 updates and 12 beta updates available$' "$work/all.txt" || fail "no total: $(cat "$work/all.txt")"
[ "$(grep -c 'the log-on start is now on' <("${v[@]}" check --machine wine 2>&1))" = 0 ] || fail "the notice came twice"

# Each machine's files in its own folder; the catalogue once, in the shared one.
data=$XDG_CONFIG_HOME/Tessevant/Velquist
folder() { "${v[@]}" machines --json | python3 -c 'import json,sys; print({m["name"]: m["dataFolder"] for m in json.load(sys.stdin)}[sys.argv[1]])' "$1"; }
for m in wine winetricks:office lutris:some-game proton:70 bottles:Gaming; do
  f=$(folder "$m")
  [ -f "$f/SettingStore.reg" ] || fail "$m: files: $(ls -A "$f" 2>&1)"
  case $m in proton:*|bottles:*) continue ;; esac  # no programs: no inventory file, no results
  [ -f "$f/LocalSoftwareInfo.xml" ] && [ -f "$f/XMLTESTAll.xml" ] || fail "$m: files: $(ls -A "$f" 2>&1)"
done
[ ! -e "$(folder winetricks:half)" ] || fail "the broken prefix got a data folder"
[ -f "$data/WebUpdate/WebUpdate.xml" ] || fail "no shared catalogue"
[ -z "$(find "$data/machines" -name 'WebUpdate*')" ] || fail "a machine has a catalogue of its own"
# A machine met later needs no download: the catalogue the run fetched serves every machine.
curl -s -d '' "${service}fault?endpoint=WebUpdate.xml&mode=http500" >/dev/null
cp -a "$work/demo" "$share/wineprefixes/later"
"${v[@]}" check --machine winetricks:later --json >"$work/later.json" 2>/dev/null || fail "later: $(cat "$work/later.json")"
grep -q '"stable":8,' "$work/later.json" || fail "later machine: $(cat "$work/later.json")"
curl -s -d '' "${service}fault?endpoint=WebUpdate.xml&mode=none" >/dev/null
rm -rf "$share/wineprefixes/later"

# A hide names its machine and stays there.
"${v[@]}" hide 7-Zip --stable --machine winetricks:office >/dev/null || fail "hide on a named machine"
"${v[@]}" results --machine winetricks:office --json | grep -q '"name":"7-Zip","offered":"24.08","track":"stable","visibility":"this version hidden"' ||
  fail "the hide did not take"
"${v[@]}" results --json | grep -q '"name":"7-Zip","offered":"24.08","track":"stable","visibility":"shown"' ||
  fail "the hide reached another machine"
if "${v[@]}" hide 7-Zip --machine no-such-machine 2>"$work/err"; then fail "a hide on no machine succeeded"; fi
grep -q 'there is no machine "no-such-machine"' "$work/err" || fail "unclear error: $(cat "$work/err")"
out=$("${v[@]}" results --all --json)
python3 - "$out" <<'EOF' || fail "results --all --json: $out"
import json, sys
doc = json.loads(sys.argv[1])
parts = {m["name"]: m for m in doc["machines"]}
assert doc["failed"] == 0 and len(parts) == 8
hidden = [u["visibility"] for u in parts["winetricks:office"]["output"]["updates"] if u["name"] == "7-Zip"]
assert hidden == ["this version hidden"], hidden
assert parts["winetricks:half"]["output"] is None and parts["winetricks:half"]["errors"] == "Not read: no user.reg"
assert parts["bottles:Gaming"]["output"]["updates"] == []
EOF
"${v[@]}" status --all | grep -c '(fresh)' | grep -qx 7 || fail "status --all: $("${v[@]}" status --all)"
"${v[@]}" inventory --all | grep -A3 '^== lutris:some-game ' | grep -q '^7-Zip' || fail "inventory --all"

# One machine failing does not stop the others; the exit status says so.
pol=$HOME/.PlayOnLinux/wineprefix/Office2007
mv "$pol/system.reg" "$work/system.reg" && mkdir "$pol/system.reg"  # there, but unreadable (also as root)
if "${v[@]}" check --all >"$work/all.txt" 2>&1; then fail "a failed machine gave exit status 0"; fi
grep -A1 '^== playonlinux:Office2007 ' "$work/all.txt" | grep -q 'velquist: .*system.reg' || fail "the failure is not told: $(cat "$work/all.txt")"
grep -A1 '^== lutris:some-game ' "$work/all.txt" | grep -q 'updates\|up to date' || fail "the others stopped: $(cat "$work/all.txt")"
grep -q '^8 machines: 6 checked, 1 failed, 1 not checked\.' "$work/all.txt" || fail "failure count: $(cat "$work/all.txt")"
rmdir "$pol/system.reg" && mv "$work/system.reg" "$pol/system.reg"

# The log-on start checks every stale machine and sends one notice, with the action, only when
# an update is new; notify-send is a stand-in that records its arguments and picks the action.
mkdir -p "$work/bin"
cat >"$work/bin/notify-send" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >>"$work/notices"
echo "==end" >>"$work/notices"
echo open
EOF
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
echo "\$1" >>"$work/opened"
EOF
chmod +x "$work/bin/notify-send" "$work/bin/xdg-open"
autorun() { PATH=$work/bin:$PATH "${v[@]}" -autorun; }
autorun >/dev/null || fail "a fresh start failed"
[ ! -e "$work/notices" ] || fail "a fresh start sent a notice: $(cat "$work/notices")"
# Without its own store a machine counts as never checked; without its results file all it
# finds is new.
for m in wine winetricks:office lutris:some-game; do rm "$(folder "$m")/XMLTESTAll.xml" "$(folder "$m")/SettingStore.reg"; done
autorun >/dev/null || fail "the background check failed"
[ "$(grep -c '^==end$' "$work/notices")" = 1 ] || fail "notices: $(cat "$work/notices")"
grep -q '^--action=open=View Updates$' "$work/notices" || fail "no action: $(cat "$work/notices")"
grep -q '^On 3 machines:$' "$work/notices" || fail "no machine count: $(cat "$work/notices")"
grep -q '^wine: [1-9][0-9]*$' "$work/notices" || fail "no count for wine: $(cat "$work/notices")"
grep -q "^http://127.0.0.1:$port/.*results" "$work/opened" || fail "the action opened: $(cat "$work/opened" 2>&1)"
"${v[@]}" status --machine lutris:some-game | grep -q '(fresh)' || fail "the background start did not check lutris"
rm -f "$work/notices"
for m in wine winetricks:office; do rm "$(folder "$m")/SettingStore.reg"; done
autorun >/dev/null || fail "the second background check failed"
[ ! -e "$work/notices" ] || fail "a notice with nothing new: $(cat "$work/notices")"
"${v[@]}" status | grep -q '(fresh)' || fail "the second background start did not check"

# velquist autostart: off, status, on; an entry whose program is gone is told as such.
entry=$XDG_CONFIG_HOME/autostart/Vel\ Quist.desktop
"${v[@]}" autostart status | grep -q '^Log-on start: on$' || fail "autostart status: $("${v[@]}" autostart status)"
"${v[@]}" autostart off | grep -q '^Log-on start: off$' || fail "autostart off"
[ ! -e "$entry" ] || fail "autostart off left the entry"
"${v[@]}" autostart on | grep -q '^Log-on start: on$' || fail "autostart on"
grep -q "^Exec=\"$build/app/cli/velquist\" \"-autorun\"$" "$entry" || fail "entry: $(cat "$entry")"
sed -i "s|^Exec=.*|Exec=\"$work/gone/velquist\" \"-autorun\"|" "$entry"
out=$("${v[@]}" status)
grep -qF "Log-on start: off: $entry runs $work/gone/velquist, which is not there" <<<"$out" || fail "dangling entry: $out"
"${v[@]}" autostart on >/dev/null && grep -q "^Exec=\"$build/app/cli/velquist\"" "$entry" || fail "autostart on did not mend it"
echo "machines end to end: ok"
