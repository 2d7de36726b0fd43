#!/usr/bin/env bash
# The demo of `make run`: the local reference update service on loopback with its demo data,
# a demo machine (a Wine prefix with a dozen programs), one whole check of it, and the offered
# updates with their visibility. Everything lives in a temporary folder that is removed again;
# the user's own settings and data folder are not touched.
#
#   scripts/demo.sh [--keep]    --keep: the service runs on after the demo, until Enter, so the
#                               results page it names can be opened in a browser
#
# VELQUIST_DEMO_PORT picks the service's port (default 18660).
set -euo pipefail
cd "$(dirname "$0")/.."
keep=
case $# in
  0) ;;
  1) [ "$1" = --keep ] && keep=1 || { echo "usage: $0 [--keep]" >&2; exit 2; } ;;
  *) echo "usage: $0 [--keep]" >&2; exit 2 ;;
esac
build=build/linux
demo=$(mktemp -d /tmp/velquist-demo.XXXXXX)
service_pids=()
cleanup() {
  for pid in "${service_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$demo"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$demo/config

# start_service NAME DATA_DIR PORT: a reference update service serving DATA_DIR on loopback, with
# its state and log in the demo folder; sets service_url.
start_service() {
  local name=$1 data=$2 port=$3
  "$build/tools/update-service/velquist-service" --host 127.0.0.1 --port "$port" \
    --data "$data" --state "$demo/$name.sqlite" >"$demo/$name.log" 2>&1 &
  service_pids+=($!)
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "${service_pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "${service_pids[-1]}" 2>/dev/null || { cat "$demo/$name.log" >&2; exit 1; }
  service_url=http://127.0.0.1:$port/
}

# demo_check SERVICE_URL MACHINE: a check of the machine against the service, and what it left,
# as a user would type it.
demo_check() {
  local velquist=("$build/app/cli/velquist" --service "$1")
  echo
  echo "\$ velquist check --machine <demo machine>"
  "${velquist[@]}" check --machine "$2"
  echo
  echo "\$ velquist status"
  "${velquist[@]}" status
  echo
  echo "\$ velquist results"
  "${velquist[@]}" results
}

start_service demo tools/update-service/data "${VELQUIST_DEMO_PORT:-18660}"
"$build/tools/demo-machine/velquist-demo-machine" "$demo/prefix"
# The demo user's hidden versions, from the machine's own profile into the data folder.
mkdir -p "$XDG_CONFIG_HOME/Tessevant/Velquist"
cp "$demo/prefix/drive_c/users/tester/AppData/Roaming/Tessevant/Velquist/XMLTEST.xml" "$XDG_CONFIG_HOME/Tessevant/Velquist/"
demo_check "$service_url" "$demo/prefix"

echo
if [ -n "$keep" ]; then
  echo "The update service runs on at $service_url: the results page above opens in a browser."
  read -r -p "Press Enter to stop it. " _ || true
else
  echo "The update service has stopped; 'make run KEEP=1' keeps it running, so the results page opens."
fi
