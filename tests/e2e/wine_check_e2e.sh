#!/usr/bin/env bash
# velquist.exe end to end under Wine: a fixture machine grafted onto a Wine prefix of this test's
# own, the Linux build's reference service on loopback, `velquist.exe check`, then the same check
# by the Linux build's velquist of the same prefix: both must write the same files and send the
# same report. Then status, results, hide and show under Wine, a home full of hostile shortcuts
# that the scan must survive, and other Wine prefixes in that home that it must not search.
# Usage: wine_check_e2e.sh WINDOWS_BUILD_DIR SOURCE_DIR LINUX_BUILD_DIR PORT (0: any free port)
set -euo pipefail
build=$1 source=$2 linux=$3 port=$4
for tool in app/cli/velquist tools/update-service/velquist-service tests/e2e/velquist-e2e-machine; do
  [ -x "$linux/$tool" ] || { echo "FAIL: $linux/$tool is missing: build the linux preset first" >&2; exit 1; }
done
# A folder of this run's own, so runs side by side never share one; kept after a failure.
mkdir -p "$build/tests/e2e"
work=$(mktemp -d "$build/tests/e2e/wine-check.XXXXXX")
prefix=$work/prefix home=$work/home
service_pid=
stop() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  # This prefix's server only, and gone before the folder is.
  WINEPREFIX=$prefix HOME=$home wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix HOME=$home wineserver -w 2>/dev/null || true
}
trap stop EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/service.log" >&2 2>/dev/null; exit 1; }

# A Wine prefix of this test's own with a private home (its Desktop and Documents link there).
mkdir -p "$home"
HOME=$home bash "$source/scripts/wine-prefix.sh" "$prefix"
user=$(ls "$prefix/drive_c/users" | grep -vx Public | head -n1)
[ -n "$user" ] || fail "no user folder in the new prefix"

# The fixture machine, grafted on while no wineserver runs: its uninstall keys into the
# prefix's registry, its files into drive_c.
export XDG_CONFIG_HOME=$work/linux-config
"$linux/tests/e2e/velquist-e2e-machine" "$work/fixture" "$user"
graft() { echo >>"$2"; awk 'BEGIN { RS = ""; ORS = "\n\n" } /^\[[^\n]*\\\\Uninstall\\\\/' "$1" >>"$2"; }
graft "$work/fixture/system.reg" "$prefix/system.reg"
graft "$work/fixture/user.reg" "$prefix/user.reg"
# The prefix's desktop is a link to the home.
cp -a "$work/fixture/drive_c/users/$user/Desktop/." "$home/"
rm -rf "$work/fixture/drive_c/users/$user/Desktop"
marker=$work/7-Zip.lnk
mv "$work/fixture/drive_c/marker/7-Zip.lnk" "$marker"
rmdir "$work/fixture/drive_c/marker"
cp -a "$work/fixture/drive_c/." "$prefix/drive_c/"

# Hostile shortcuts on the desktop, that is in the home: cut, noise, a huge item list, a
# location block whose offsets point far outside it.
good=$prefix/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Foo\ Editor.lnk
head -c 76 "$good" >"$home/cut.lnk"
head -c 4096 /dev/urandom >"$home/noise.lnk"
{ head -c 76 "$good"; printf '\377\377\001\000'; head -c 64 /dev/zero; } >"$home/nested/huge-idlist.lnk"
{ head -c 76 "$good"; printf '\040\000\003\000'; head -c 300 /dev/urandom; } >"$home/nested/deeper/items.lnk"
: >"$home/empty.lnk"
cp "$source/tests/data/hostile/volume-label.lnk" "$home/nested/"  # faults Wine's own shell-link loader
mkdir "$home/folder.lnk"

# velquist.exe runs from a folder of its own: it keeps its rule file beside itself.
bin=$work/bin
mkdir -p "$bin"
cp "$build/app/cli/velquist.exe" "$bin/"
cp -r "$build/app/cli/data" "$build/app/cli/lang" "$bin/"
win_data=$prefix/drive_c/users/$user/AppData/Roaming/Tessevant/Velquist
linux_data=$XDG_CONFIG_HOME/Tessevant/Velquist
mkdir -p "$win_data"
cp "$linux_data/XMLTEST.xml" "$win_data/"

"$linux/tools/update-service/velquist-service" --port "$port" --data "$source/tools/update-service/data" \
  --state "$work/service.sqlite" >"$work/service.log" 2>&1 &
service_pid=$!
# The service names its address once it serves; a connection alone could reach another's service
# on a port that this one failed to take.
for _ in $(seq 600); do
  grep -q ' at http://' "$work/service.log" 2>/dev/null && break
  kill -0 "$service_pid" 2>/dev/null || fail "the reference service did not start"
  sleep 0.1
done
port=$(sed -n 's|.* at http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$work/service.log" | head -n 1)
[ -n "$port" ] || fail "the reference service named no address within 60 s"
service=http://127.0.0.1:$port/

winv() { env WINEPREFIX="$prefix" HOME="$home" WINEDEBUG=-all wine "$bin/velquist.exe" --service "$service" "$@"; }
# The prefix is the Linux build's default machine too, so the fixture's hidden versions are its.
linv() { env HOME="$home" WINEPREFIX="$prefix" "$linux/app/cli/velquist" --service "$service" "$@"; }
# Results addresses carry each user's identifier; line ends are the platform's.
same_output() { sed -E 's#results(\\?)/[0-9a-f]+(\\?)/#results/ID/#g; s/\r$//'; }

# Both stores name the service too, so every request of a check goes to it.
winv settings set ServiceUrl "$service" >/dev/null
linv settings set ServiceUrl "$service" >/dev/null

winv check --json >"$work/windows.json" 2>"$work/windows.err" || fail "velquist.exe check: $(cat "$work/windows.err")"
WINEPREFIX=$prefix HOME=$home wineserver -w  # the registry is on disk before Linux reads it
linv check --machine "$prefix" --json >"$work/linux.json" 2>"$work/linux.err" || fail "velquist check: $(cat "$work/linux.err")"

grep -q '"stable":3' "$work/linux.json" || fail "unexpected Linux outcome: $(cat "$work/linux.json")"
grep -q '"name":"PuTTY","offered":"0.81","track":"stable","visibility":"all versions hidden"' "$work/windows.json" ||
  fail "PuTTY is not hidden: $(cat "$work/windows.json")"
diff <(same_output <"$work/linux.json") <(same_output <"$work/windows.json") >&2 || fail "the two builds' outcomes differ"
# The Linux build keeps each prefix's files in a folder of its own, the catalogue in the shared one.
machine_data=$(echo "$linux_data"/machines/*)
for f in LocalSoftwareInfo.xml XMLTEST.xml XMLTESTAll.xml WebUpdate/WebUpdate.xml; do
  [ -f "$win_data/$f" ] || fail "velquist.exe wrote no $f"
  l=$machine_data/$f
  [ "$f" = WebUpdate/WebUpdate.xml ] && l=$linux_data/$f
  cmp "$l" "$win_data/$f" || { diff "$l" "$win_data/$f" >&2; fail "$f differs"; }
done
cmp "$linux_data/data/rule.ini" "$bin/data/rule.ini" || fail "the rule files differ"
grep -q 'Programs\\Foo Editor.lnk<' "$win_data/LocalSoftwareInfo.xml" || fail "the Start Menu shortcut was not found"
grep -q 'Desktop\\nested\\deeper\\Notepad++.lnk<' "$win_data/LocalSoftwareInfo.xml" ||
  fail "the desktop shortcut beside the hostile ones was not found"

# The same report on the wire: the machine, then every matched program in order.
q() { sqlite3 "$work/service.sqlite" "$1"; }
[ "$(q 'SELECT COUNT(*) FROM reports')" = 2 ] || fail "expected two reports: $(q 'SELECT * FROM reports')"
[ "$(q 'SELECT os, bit, ver, hbv FROM reports WHERE id = 1')" = "$(q 'SELECT os, bit, ver, hbv FROM reports WHERE id = 2')" ] ||
  fail "the machines differ: $(q 'SELECT * FROM reports')"
programs() { q "SELECT position, srid, version, status, flags FROM report_programs WHERE report = $1 ORDER BY position"; }
[ -n "$(programs 1)" ] || fail "the report lists no programs"
diff <(programs 2) <(programs 1) >&2 || fail "the reported programs differ"

# The other commands under Wine.
winv status | grep -q '(fresh)' || fail "status is not fresh after a check"
out=$(winv results --json)
grep -q '"name":"7-Zip","offered":"24.08","track":"stable","visibility":"shown"' <<<"$out" || fail "results: $out"
winv hide 7-zip --stable >/dev/null
out=$(winv results --json)
grep -q '"name":"7-Zip","offered":"24.08","track":"stable","visibility":"this version hidden"' <<<"$out" ||
  fail "hide did not take: $out"
[ -n "$(q "SELECT bits FROM choices WHERE srid = '1001'")" ] || fail "the hide did not reach the service"
winv show 7-Zip >/dev/null
out=$(winv results --json)
grep -q '"name":"7-Zip","offered":"24.08","track":"stable","visibility":"shown"' <<<"$out" || fail "show did not take: $out"

# The home of a stock prefix holds other Wine prefixes, as every Wine user's does: one hidden,
# one under a plain name, each a copy of this prefix's registry, drives and user folders (z: is
# the host's root, the user's Desktop and Documents lead back into the home). Each has a shortcut
# that faults Wine's own loader and the 7-Zip marker in its Start Menu; another marker lies
# outside both, reachable only through a z: drive or a link in the home. The scan must search
# exactly the folders it searched before, and give 7-Zip no shortcut.
winv inventory --explain >/dev/null 2>"$work/explain-before.txt" || fail "velquist.exe inventory failed"
WINEPREFIX=$prefix HOME=$home wineserver -w  # the registry is on disk before it is copied
mkdir -p "$work/outside/deeper"
cp "$marker" "$work/outside/deeper/"
ln -s "$work/outside" "$home/outside"
for other in "$home/.wine" "$home/other-prefix"; do
  mkdir -p "$other/drive_c"
  cp -a "$prefix"/*.reg "$prefix/dosdevices" "$other/"
  cp -a "$prefix/drive_c/users" "$other/drive_c/"
  [ "$(readlink "$other/dosdevices/z:")" = / ] || fail "the copied prefix's z: is not the host's root"
  [ -L "$other/drive_c/users/$user/Desktop" ] || fail "the copied prefix's desktop is no link"
  menu=$other/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
  cp "$marker" "$source/tests/data/hostile/volume-label.lnk" "$menu/"
done
winv inventory --json --explain >"$work/inventory.json" 2>"$work/explain-after.txt" || fail "velquist.exe inventory failed"
seven_zip() { grep '"DisplayName": "7-Zip 23.01 (x64)"' "$work/inventory.json"; }
seven_zip | grep -q '"ShortcutPath": ""' || fail "a shortcut from outside the machine was taken: $(seven_zip)"
searched() { grep -o 'shortcut folder [0-9]*[^;]*' "$1"; }
[ "$(searched "$work/explain-before.txt" | wc -l)" = 4 ] || fail "not every shortcut folder was told: $(cat "$work/explain-before.txt")"
diff <(searched "$work/explain-before.txt") <(searched "$work/explain-after.txt") >&2 ||
  fail "the other prefixes changed what was searched: $(cat "$work/explain-after.txt")"
grep -q 'Desktop: .*1 links out of the folder.*, 1 other Wine prefixes' "$work/explain-after.txt" ||
  fail "the link and the plain-named prefix were not told: $(cat "$work/explain-after.txt")"
linv inventory --machine "$prefix" --explain >/dev/null 2>"$work/explain-linux.txt" || fail "velquist inventory failed"
diff "$work/explain-linux.txt" <(tr -d '\r' <"$work/explain-after.txt") >&2 || fail "the two builds searched the machine differently"
# The marker is taken where the scan does look.
cp "$marker" "$home/nested/"
winv inventory --json >"$work/inventory.json" 2>/dev/null || fail "velquist.exe inventory failed"
seven_zip | grep -qF '"ShortcutPath": "C:\\users\\'"$user"'\\Desktop\\nested\\7-Zip.lnk"' ||
  fail "the marker on the desktop was not taken: $(seven_zip)"
crashes=$(find "$win_data" -name 'crash-*.dmp')
[ -z "$crashes" ] || fail "velquist.exe crashed: $crashes"
stop
trap - EXIT
rm -rf "$work"  # kept after a failure, to be looked at
echo "velquist.exe end to end under Wine: ok"
