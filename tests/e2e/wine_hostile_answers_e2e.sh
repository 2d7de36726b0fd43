#!/usr/bin/env bash
# velquist.exe under Wine against answers that never end: for each endpoint the client calls
# (the announcement, the rule file offer and the rule file, the catalogue, the SOAP report, the
# customisation pull in a check and its push in a hide), the reference service sends an endless
# chunked answer, and then an answer that declares a length of 10^12 bytes and keeps sending.
# Each command must end well within its deadline, with its memory bounded, and must have stopped
# taking the answer near its size limit: the service logs how much of each endless answer was
# taken.
# Usage: wine_hostile_answers_e2e.sh WINDOWS_BUILD_DIR SOURCE_DIR LINUX_BUILD_DIR [VELQUIST_EXE]
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd) linux=$(cd "$3" && pwd)
exe=$(realpath "${4:-$build/app/cli/velquist.exe}")
for tool in tools/update-service/velquist-service tests/e2e/velquist-e2e-machine; do
  [ -x "$linux/$tool" ] || { echo "FAIL: $linux/$tool is missing: build the linux preset first" >&2; exit 1; }
done
# The system's own interpreter where there is one: a version manager's shim in front of it costs
# seconds a call on a busy machine.
py=/usr/bin/python3
[ -x "$py" ] || py=$(command -v python3) || { echo "FAIL: python3 is needed to measure the checks" >&2; exit 1; }

# Limits, generous beside what a sound build takes (a few seconds, under 200 MB): the check's own
# deadline for the network, the memory, and what may be taken of an endless answer (the largest
# answer a check accepts is 64 MiB, plus what the socket buffers hold).
deadline=75 max_rss_mb=512 max_taken_mb=160

work=$build/tests/e2e/wine-hostile
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix home=$work/home
export WINEPREFIX=$prefix HOME=$home WINEDEBUG=-all
service_pid=
stop_service() {
  [ -z "$service_pid" ] && return 0
  kill "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
  service_pid=
}
stop() {
  stop_service
  wineserver -k 2>/dev/null || true
}
trap stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A prefix of this test's own with a private home, and the fixture machine's uninstall keys
# and files grafted on (its programs match the catalogue, so the check reports to the service).
# The prefix is a copy of the build's test prefix where there is one: making a new one takes
# minutes on a busy machine.
mkdir -p "$home" "$prefix"
if [ -f "$build/wineprefix/system.reg" ]; then
  for part in "$build/wineprefix"/*; do
    [ "$(basename "$part")" = wineserver ] || cp -a "$part" "$prefix/"
  done
fi
bash "$source/scripts/wine-prefix.sh" "$prefix"
user=$(ls "$prefix/drive_c/users" | grep -vx Public | head -n1)
[ -n "$user" ] || fail "no user folder in the new prefix"
XDG_CONFIG_HOME=$work/linux-config "$linux/tests/e2e/velquist-e2e-machine" "$work/fixture" "$user" >/dev/null
graft() { echo >>"$2"; awk 'BEGIN { RS = ""; ORS = "\n\n" } /^\[[^\n]*\\\\Uninstall\\\\/' "$1" >>"$2"; }
graft "$work/fixture/system.reg" "$prefix/system.reg"
graft "$work/fixture/user.reg" "$prefix/user.reg"
rm -rf "$work/fixture/drive_c/users"
cp -a "$work/fixture/drive_c/." "$prefix/drive_c/"
wineserver -p  # one server for every check below, ended by stop

bin=$work/bin
mkdir -p "$bin"
cp "$exe" "$bin/velquist.exe"
cp -r "$build/app/cli/data" "$build/app/cli/lang" "$bin/"
win_data=$prefix/drive_c/users/$user/AppData/Roaming/Tessevant/Velquist

# The service on a port the system picks; it sends an endless answer for as long as the client
# takes it (its own time-out for an answer is lifted). One service for every command below, its
# fault switched between them.
log=$work/service.log
"$linux/tools/update-service/velquist-service" --port 0 --data "$source/tools/update-service/data" \
  --state "$work/service.sqlite" --request-timeout 3600 >"$log" 2>&1 &
service_pid=$!
service=
for _ in $(seq 300); do
  service=$(sed -n 's#^velquist-service: serving .* at \(http://127\.0\.0\.1:[0-9]*/\)$#\1#p' "$log")
  [ -n "$service" ] && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$service" ] || fail "the reference service did not start: $(cat "$log")"
set_fault() {
  local port=${service#http://127.0.0.1:}
  port=${port%/}
  exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "the service cannot be reached"
  printf 'POST /fault?endpoint=%s&mode=%s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n' \
    "$1" "$2" >&3
  local answer
  read -r answer <&3 || true
  exec 3<&-
  case $answer in "HTTP/1.1 200"*) ;; *) fail "the fault $1=$2 was not taken: $answer" ;; esac
}
# The sizes of the endless answers the service logged, after the first N lines of its log.
taken_after() { tail -n +"$(($1 + 1))" "$log" | sed -n 's/^velquist-service: the endless answer of .* ended after \([0-9]*\) bytes$/\1/p'; }

# Runs a velquist.exe command; prints its exit status, seconds and peak resident memory (MB).
measured() {
  "$py" - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
with open(sys.argv[1], "wb") as out:
    try:
        code = subprocess.call(sys.argv[2:], stdout=out, stderr=subprocess.STDOUT, timeout=150)
    except subprocess.TimeoutExpired:
        code = "hung"
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
print(code, round(time.monotonic() - start, 1), peak)
PY
}
velquist() { wine "$bin/velquist.exe" --service "$service" "$@"; }

# A first check against a sound service: the user gets an identifier, so the next checks pull.
velquist settings set ServiceUrl "$service" >/dev/null
velquist check >"$work/first.txt" 2>&1 || fail "the first check failed: $(cat "$work/first.txt")"
[ "$(sqlite3 "$work/service.sqlite" 'SELECT COUNT(*) FROM reports')" -ge 1 ] || fail "the first check sent no report"
# The program whose version a push hides and shows again: one the first check offered.
program=$(velquist results --json | "$py" -c 'import json, sys; print(json.load(sys.stdin)["updates"][0]["name"])')
[ -n "$program" ] || fail "the first check offered nothing"

report=$work/figures.txt
: >"$report"
# ENDPOINT COMMAND: the endpoint that answers without end, and what calls it (a check, or a
# push: a hide, then a show).
cases=(
  "sf.php check"
  "ini_request.php check"
  "rule.ini check"
  "WebUpdate.xml check"
  "server.php check"
  "customize_results.php check"
  "customize_results.php push"
)
for entry in "${cases[@]}"; do
  read -r endpoint command <<<"$entry"
  for mode in endless overlong; do
    name=$endpoint-$command-$mode
    set_fault "$endpoint" "$mode"
    rm -f "$win_data/WebUpdate/WebUpdate.xml"  # so that the catalogue is downloaded again
    # Without a rule file of its own the client asks for the service's.
    [ "$endpoint" = rule.ini ] && mv "$bin/data/rule.ini" "$work/rule.ini"
    args=(check)
    [ "$command" = push ] && { [ "$mode" = endless ] && args=(hide "$program") || args=(show "$program"); }
    before=$(wc -l <"$log")
    read -r code seconds peak < <(measured "$work/$name.txt" wine "$bin/velquist.exe" --service "$service" "${args[@]}")
    [ "$endpoint" = rule.ini ] && mv "$work/rule.ini" "$bin/data/rule.ini"
    set_fault "$endpoint" none
    # The service logs each endless answer once the client has hung up: wait until it settles.
    taken= seen=-1
    for _ in $(seq 100); do
      now=$(taken_after "$before" | wc -l)
      [ "$now" -gt 0 ] && [ "$now" = "$seen" ] && break
      seen=$now
      sleep 0.1
    done
    taken=$(taken_after "$before" | sort -n | tail -n1)
    echo "$name: exit $code, $seconds s, peak $peak MB, taken ${taken:-?} bytes" | tee -a "$report"
    [ "$code" = 0 ] || [ "$code" = 1 ] || fail "$name: the command ended with $code: $(tail -n 5 "$work/$name.txt")"
    awk -v s="$seconds" -v d="$deadline" 'BEGIN { exit !(s < d) }' || fail "$name: the command took $seconds s"
    [ "$peak" -lt "$max_rss_mb" ] || fail "$name: the command took $peak MB"
    [ -n "$taken" ] || fail "$name: the endless answer was never sent or never ended: $(tail -n +"$((before + 1))" "$log")"
    [ "$taken" -lt $((max_taken_mb << 20)) ] || fail "$name: the command took $taken bytes of the endless answer"
  done
done
crashes=$(find "$win_data" -name 'crash-*.dmp')
[ -z "$crashes" ] || fail "velquist.exe crashed: $crashes"
stop
trap - EXIT
rm -rf "$work"  # kept after a failure, to be looked at
echo "velquist.exe under Wine against endless answers: ok"
