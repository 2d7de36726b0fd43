#!/usr/bin/env bash
# The velquist command end to end: check, results, hide and show against the reference service
# on loopback and the demo machine. Usage: cli_e2e.sh BUILD_DIR SOURCE_DIR PORT (0: any free port)
set -euo pipefail
build=$1 source=$2 port=$3
work=$(mktemp -d /tmp/velquist-cli-e2e.XXXXXX)
service_pid=
# The service is waited for, so the port is free again when the script ends.
trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
fail() { echo "FAIL: $*" >&2; cat "$work/service.log" >&2; exit 1; }

"$build/tools/update-service/velquist-service" --port "$port" --data "$source/tools/update-service/data" \
  --state "$work/service.sqlite" >"$work/service.log" 2>&1 &
service_pid=$!
# With port 0 the service takes a free one; it names its address once it serves.
for _ in $(seq 50); do grep -q ' at http://' "$work/service.log" 2>/dev/null && break; sleep 0.1; done
# A port held by another process fails the start.
kill -0 "$service_pid" 2>/dev/null || fail "the reference service did not start"
port=$(sed -n 's|.* at http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$work/service.log" | head -n 1)
[ -n "$port" ] || fail "the reference service named no address"
"$build/tools/demo-machine/velquist-demo-machine" "$work/prefix" >/dev/null
v=("$build/app/cli/velquist" --service "http://127.0.0.1:$port/")
data=$XDG_CONFIG_HOME/Tessevant/Velquist

out=$("${v[@]}" check --machine "$work/prefix" --json)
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

# The log-on start: with a fresh outcome it ends at once; with a stale one it checks quietly and
# announces the updates (a desktop notification, or a line when no notification service runs).
"${v[@]}" settings set ServiceUrl "http://127.0.0.1:$port/" >/dev/null
out=$(WINEPREFIX=$work/prefix "$build/app/cli/velquist" -autorun 2>&1)
[ -z "$out" ] || fail "a fresh start printed: $out"
"${v[@]}" settings set NeedUpdateTime 1 >/dev/null
out=$(env -u DBUS_SESSION_BUS_ADDRESS WINEPREFIX="$work/prefix" "$build/app/cli/velquist" -autorun 2>&1)
case "$out" in ""|*"updates"*) ;; *) fail "background check: $out" ;; esac
"${v[@]}" status | grep -q '(fresh)' || fail "the background start did not check"
echo "cli end to end: ok"
