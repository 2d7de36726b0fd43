#!/usr/bin/env bash
# The velquist command end to end: check, results, hide and show against the reference service
# on loopback and the demo machine. Usage: cli_e2e.sh BUILD_DIR SOURCE_DIR PORT (0: any free port)
set -euo pipefail
build=$1 source=$2 port=$3
# In the build tree, not in the machine's /tmp, which every other program there shares.
work=$(mktemp -d "$build/tests/e2e/cli-e2e.XXXXXX")
service_pid=
# The service is waited for, so the port is free again when the script ends.
trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config HOME=$work/home
unset XDG_DATA_HOME
fail() { echo "FAIL: $*" >&2; cat "$work/service.log" >&2; exit 1; }

"$build/tools/update-service/velquist-service" --port "$port" --data "$source/tools/update-service/data" \
  --state "$work/service.sqlite" >"$work/service.log" 2>&1 &
service_pid=$!
# With port 0 the service takes a free one; it names its address once it serves. A port held by
# another process fails the start.
for _ in $(seq 600); do
  grep -q ' at http://' "$work/service.log" 2>/dev/null && break
  kill -0 "$service_pid" 2>/dev/null || fail "the reference service did not start"
  sleep 0.1
done
port=$(sed -n 's|.* at http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$work/service.log" | head -n 1)
[ -n "$port" ] || fail "the reference service named no address within 60 s"
"$build/tools/demo-machine/velquist-demo-machine" "$work/prefix" >/dev/null
v=("$build/app/cli/velquist" --service "http://127.0.0.1:$port/")
# The prefix is the machine of the commands that name none; its data has a folder of its own.
export WINEPREFIX=$work/prefix
shared=$XDG_CONFIG_HOME/Tessevant/Velquist
# The demo tool writes only inside the prefix: its user's hidden versions are in that user's
# profile there, and come into the data of this run as a user would bring them.
[ -z "$(find "$XDG_CONFIG_HOME" -mindepth 1 2>/dev/null)" ] || fail "the demo tool wrote outside its prefix"
mkdir -p "$shared"
cp "$work/prefix/drive_c/users/tester/AppData/Roaming/Tessevant/Velquist/XMLTEST.xml" "$shared/"

out=$("${v[@]}" check --machine "$work/prefix" --json)
data=$(echo "$shared"/machines/prefix-*)
[ -f "$data/XMLTESTAll.xml" ] || fail "the machine's results are not in its folder: $(find "$shared")"
grep -q '"stable":7' <<<"$out" || fail "first check: $out"
grep -q '"name":"PuTTY","offered":"0.81","track":"stable","visibility":"all versions hidden"' <<<"$out" ||
  fail "PuTTY is not hidden: $out"
[ -f "$XDG_CONFIG_HOME/autostart/Vel Quist.desktop" ] || fail "no autostart entry after the first check"

# An unknown name is an error and changes nothing.
cp "$data/XMLTEST.xml" "$work/hide.before"
if "${v[@]}" hide "No Such Program" 2>"$work/err"; then fail "hide of an unknown name succeeded"; fi
grep -q 'No Such Program' "$work/err" || fail "unclear error: $(cat "$work/err")"
cmp -s "$data/XMLTEST.xml" "$work/hide.before" || fail "the hide file changed"

# Hiding the stable update of 7-Zip keeps it hidden through the next check; show brings it back.
"${v[@]}" hide 7-zip --stable >/dev/null
out=$("${v[@]}" results --json)
grep -q '"name":"7-Zip","offered":"24.08","track":"stable","visibility":"this version hidden"' <<<"$out" ||
  fail "hide did not take: $out"
out=$("${v[@]}" check --machine "$work/prefix" --json)
grep -q '"stable":6' <<<"$out" || fail "hidden version counted again: $out"
grep -q '"name":"7-Zip","offered":"24.08","track":"stable","visibility":"this version hidden"' <<<"$out" ||
  fail "hidden version lost by the check: $out"
"${v[@]}" show 7-Zip >/dev/null
out=$("${v[@]}" check --machine "$work/prefix" --json)
grep -q '"stable":7' <<<"$out" || fail "show did not take: $out"

"${v[@]}" status | grep -q '(fresh)' || fail "status is not fresh after a check"
"${v[@]}" status | grep -q "^Log-on start: on$" || fail "the first check made no log-on start: $("${v[@]}" status)"

# The log-on start: with a fresh outcome it ends at once; with a stale one it checks quietly and
# announces the updates (a desktop notification, or a line when no notification service runs).
"${v[@]}" settings set ServiceUrl "http://127.0.0.1:$port/" >/dev/null
out=$(WINEPREFIX=$work/prefix "$build/app/cli/velquist" -autorun 2>&1)
[ -z "$out" ] || fail "a fresh start printed: $out"
"${v[@]}" settings set NeedUpdateTime 1 >/dev/null
out=$(env -u DBUS_SESSION_BUS_ADDRESS WINEPREFIX="$work/prefix" "$build/app/cli/velquist" -autorun 2>&1)
case "$out" in ""|*"updates"*) ;; *) fail "background check: $out" ;; esac
"${v[@]}" status | grep -q '(fresh)' || fail "the background start did not check"

# --service after the subcommand is the same option, and reaches every request of the run: with
# the stored address pointing nowhere, the rule file offer still goes to the named service.
"$build/app/cli/velquist" settings set ServiceUrl "http://127.0.0.1:9/" >/dev/null
out=$("$build/app/cli/velquist" check --machine "$work/prefix" --json --service "http://127.0.0.1:$port/")
grep -q '"serviceFailed":false' <<<"$out" || fail "--service after the subcommand: $out"
grep -q '"problems":\[\]' <<<"$out" || fail "a request went elsewhere: $out"
"${v[@]}" settings set ServiceUrl "http://127.0.0.1:$port/" >/dev/null

# A check that fails at the service says so (text, JSON, status, exit status), stores the zero
# counts, and the next healthy check clears it. (A failed announcement alone is no failure: the
# catalogue downloaded before serves.)
for mode in http500 close malformed; do
  curl -s -d '' "http://127.0.0.1:$port/fault?endpoint=server.php&mode=$mode" >/dev/null
  if out=$("${v[@]}" check --machine "$work/prefix" 2>/dev/null); then fail "$mode: a failed check exited 0"; fi
  grep -q 'update service' <<<"$out" || fail "$mode: $out"
  if grep -q 'up to date' <<<"$out"; then fail "$mode: reported as up to date: $out"; fi
  "${v[@]}" status | grep -q 'update service' || fail "$mode: status: $("${v[@]}" status)"
  out=$("${v[@]}" check --machine "$work/prefix" --json 2>/dev/null) || true
  grep -q '"serviceFailed":true' <<<"$out" || fail "$mode: json: $out"
  grep -q 'results query' <<<"$out" || fail "$mode: the reason is not named: $out"
done
# An answer that does not come in time: a short --timeout, so the test waits a second, not 30.
curl -s -d '' "http://127.0.0.1:$port/fault?endpoint=server.php&mode=delay:3000" >/dev/null
if out=$("${v[@]}" check --machine "$work/prefix" --timeout 1 2>/dev/null); then fail "time-out: a failed check exited 0"; fi
grep -q 'The update service could not be reached' <<<"$out" || fail "time-out: $out"
out=$("${v[@]}" --timeout 1 check --machine "$work/prefix" --json 2>/dev/null) || true
grep -q '"serviceFailed":true' <<<"$out" || fail "time-out: json: $out"
grep -q 'could not be reached (results query)' <<<"$out" || fail "time-out: the reason is not named: $out"
curl -s -d '' "http://127.0.0.1:$port/fault?endpoint=server.php&mode=none" >/dev/null
"${v[@]}" check --machine "$work/prefix" >/dev/null || fail "healthy again: the check failed"
"${v[@]}" status | grep -q 'update service' && fail "the stored failure outlived a good check"

# Ctrl-C stops the check at its next safe point (here: when the held announcement comes) and
# keeps the previous outcome and its files; a second Ctrl-C ends it at once.
md5sum "$data"/*.xml >"$work/outcome.before"
curl -s -d '' "http://127.0.0.1:$port/fault?endpoint=sf.php&mode=delay:3000" >/dev/null
# Signalled once it reports progress, so its handler is in place.
said() {
  for _ in $(seq 600); do grep -q -- "$2" "$1" 2>/dev/null && return; sleep 0.1; done
  fail "Ctrl-C: the check did not say '$2' within 60 s: $(cat "$1")"
}
"${v[@]}" check --machine "$work/prefix" >/dev/null 2>"$work/err" & pid=$!
said "$work/err" '%'; kill -INT $pid
code=0; wait $pid || code=$?
[ "$code" -eq 130 ] || fail "Ctrl-C: exit status $code"
grep -q 'the check was stopped; the previous outcome is kept' "$work/err" || fail "Ctrl-C: $(cat "$work/err")"
md5sum -c --quiet "$work/outcome.before" || fail "Ctrl-C: the previous outcome's files changed"
"${v[@]}" status | grep -q '(fresh)' || fail "Ctrl-C: the previous outcome is gone: $("${v[@]}" status)"
curl -s -d '' "http://127.0.0.1:$port/fault?endpoint=sf.php&mode=delay:60000" >/dev/null
"${v[@]}" check --machine "$work/prefix" >/dev/null 2>"$work/err2" & pid=$!
# The second Ctrl-C once the first has been taken: two sent at once may arrive as one. It ends
# the check long before the held announcement (a minute) would.
said "$work/err2" '%'; kill -INT $pid; said "$work/err2" 'stopping at the next safe point'
start=$SECONDS
kill -INT $pid 2>/dev/null || true
code=0; wait $pid || code=$?
[ "$code" -eq 130 ] && [ $((SECONDS - start)) -lt 30 ] || fail "a second Ctrl-C: exit status $code after $((SECONDS - start)) s"
curl -s -d '' "http://127.0.0.1:$port/fault?endpoint=sf.php&mode=none" >/dev/null

# A rule file that cannot be saved is named in the outcome; the check goes on with the rules it has.
rm -f "$shared/data/rule.ini"; mkdir "$shared/data/rule.ini"
out=$("${v[@]}" check --machine "$work/prefix" --json 2>"$work/err") || fail "unsaved rule file: the check failed: $out"
grep -q '"serviceFailed":false' <<<"$out" || fail "unsaved rule file: $out"
grep -q 'a file could not be written (rule file)' <<<"$out" || fail "unsaved rule file not named: $out"
grep -q 'Cannot save the rule file' "$work/err" || fail "unsaved rule file: no notice: $(cat "$work/err")"
rmdir "$shared/data/rule.ini"

# A check and a hide, and two hides, at once: the data folder's lock keeps every choice.
"${v[@]}" check --machine "$work/prefix" >/dev/null & pid=$!
"${v[@]}" hide 7-Zip --stable >/dev/null 2>&1
wait $pid
"${v[@]}" results --json | grep -q '"name":"7-Zip","offered":"24.08","track":"stable","visibility":"this version hidden"' ||
  fail "the hide during a check was lost"
"${v[@]}" show 7-Zip >/dev/null
for round in 1 2 3; do
  "${v[@]}" hide GIMP --beta >/dev/null 2>&1 & a=$!
  "${v[@]}" hide Inkscape >/dev/null 2>&1 & b=$!
  wait $a; wait $b
  out=$("${v[@]}" results --json)
  grep -q '"name":"GIMP","offered":"3.0.0","track":"beta","visibility":"this version hidden"' <<<"$out" ||
    fail "round $round: the GIMP hide was lost: $out"
  grep -q '"name":"Inkscape","offered":"[^"]*","track":"[a-z]*","visibility":"this version hidden"' <<<"$out" ||
    fail "round $round: the Inkscape hide was lost: $out"
  "${v[@]}" show GIMP >/dev/null; "${v[@]}" show Inkscape >/dev/null
done

# A hide the update service does not take is kept here, and said: a message and exit status 1.
if "$build/app/cli/velquist" --service "http://127.0.0.1:1/" hide GIMP --beta >/dev/null 2>"$work/err"; then
  fail "a hide the service did not take succeeded"
fi
grep -q 'velquist: changed here, but the update service was not told: ' "$work/err" ||
  fail "the failed push was not said: $(cat "$work/err")"
"${v[@]}" results --json | grep -q '"name":"GIMP","offered":"3.0.0","track":"beta","visibility":"this version hidden"' ||
  fail "the hide the service did not take was not kept"
"${v[@]}" show GIMP >/dev/null

# A hide that cannot be saved fails loudly and changes nothing. Root writes into a read-only
# folder anyway, so as root the hide runs as nobody on a copy of the data.
ro=$work/readonly-config
cp -a "$XDG_CONFIG_HOME" "$ro"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$work"
  chown -R nobody "$ro"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod a-w "$ro/Tessevant/Velquist" "$ro/Tessevant/Velquist/machines/$(basename "$data")"
if XDG_CONFIG_HOME=$ro "${as_user[@]}" "${v[@]}" hide GIMP --beta 2>"$work/err" >/dev/null; then
  fail "a hide on a read-only data folder succeeded"
fi
grep -q 'velquist: ' "$work/err" || fail "the failed hide said nothing"
# A check there, with the setting store's folder read-only too, finds the updates but cannot
# store its outcome: it says so and fails, and status still shows the previous check.
chmod a-w "$ro/Tessevant"
before=$(XDG_CONFIG_HOME=$ro "${v[@]}" status)
if out=$(XDG_CONFIG_HOME=$ro "${as_user[@]}" "${v[@]}" check --machine "$work/prefix" 2>"$work/err"); then
  fail "a check whose outcome was not stored exited 0: $out"
fi
grep -q '^The outcome of this check could not be saved' <<<"$out" || fail "unsaved outcome: $out"
grep -q 'could not be saved; `velquist status`' "$work/err" || fail "unsaved outcome: $(cat "$work/err")"
after=$(XDG_CONFIG_HOME=$ro "${v[@]}" status)
[ "$after" = "$before" ] || fail "unsaved outcome: status changed: $before // $after"
out=$(XDG_CONFIG_HOME=$ro "${as_user[@]}" "${v[@]}" check --machine "$work/prefix" --json 2>/dev/null) || true
grep -q '"outcomeStored":false' <<<"$out" || fail "unsaved outcome: json: $out"
# A lock file that cannot be opened stops the check before it starts: unlocked, two could run.
chmod u+w "$ro/Tessevant" "$ro/Tessevant/Velquist"
chmod 0400 "$ro/Tessevant/Velquist/Velquist.lock"
if XDG_CONFIG_HOME=$ro "${as_user[@]}" "${v[@]}" check --machine "$work/prefix" >"$work/out" 2>"$work/err"; then
  fail "a check without its lock exited 0"
fi
grep -q 'the check did not run: the data folder cannot be locked (.*Velquist.lock' "$work/err" ||
  fail "unusable lock: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "unusable lock: a report was printed: $(cat "$work/out")"
[ "$(XDG_CONFIG_HOME=$ro "${v[@]}" status)" = "$before" ] || fail "unusable lock: status changed"
chmod 0600 "$ro/Tessevant/Velquist/Velquist.lock"
chmod u+w "$ro/Tessevant/Velquist" "$ro/Tessevant/Velquist/machines/$(basename "$data")"
XDG_CONFIG_HOME=$ro "${v[@]}" results --json | grep -q '"name":"GIMP","offered":"3.0.0","track":"beta","visibility":"shown"' ||
  fail "the failed hide changed something"

# Commands that need no setting never create the store.
fresh=$work/fresh-config
for args in --version --help "compare 1.0 2.0"; do
  XDG_CONFIG_HOME=$fresh "$build/app/cli/velquist" $args >/dev/null
done
[ ! -e "$fresh" ] || fail "a command that needs no setting created $(find "$fresh")"

# One language choice, two records: settings set Languag goes through the catalog's choice.
"${v[@]}" settings set Languag Deutsch >/dev/null
"${v[@]}" language | grep -q '^\* Deutsch' || fail "settings set Languag did not choose: $("${v[@]}" language)"
"${v[@]}" language English >/dev/null
# Control characters from the machine never reach the terminal raw.
cp -a "$work/prefix" "$work/hostile"
printf '\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Evil] 1700000000\n"DisplayName"="Evil\\x1b]0;pwned\\x07 App\\x1b[2J"\n"DisplayVersion"="1.0"\n"UninstallString"="C:\\\\evil.exe"\n' \
  >>"$work/hostile/system.reg"
out=$("${v[@]}" inventory --machine "$work/hostile")
grep -q 'Evil\\x1b\]0;pwned\\x07 App' <<<"$out" || fail "the hostile name is not shown escaped: $out"
if grep -q $'\x1b' <<<"$out"; then fail "an escape character reached the terminal"; fi
# Nor do the stored texts (a service answer, a hand-edited store), in the list or after a set.
out=$("${v[@]}" settings set Velquist/UserFlagId $'id\x1b[2J' && "${v[@]}" settings)
grep -q 'UserFlagId .*"id\\x1b\[2J"' <<<"$out" || fail "the stored text is not shown escaped: $out"
if grep -q $'\x1b' <<<"$out"; then fail "an escape character of the store reached the terminal"; fi
echo "cli end to end: ok"
