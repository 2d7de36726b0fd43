#!/usr/bin/env bash
# The demo of `make run`: the local reference update service on loopback with its demo data,
# a demo machine (a Wine prefix with a dozen programs), one whole check of it, and the offered
# updates with their visibility. Everything lives in a temporary folder that is removed again;
# the user's own settings and data folder are not touched.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/linux
demo=$(mktemp -d /tmp/velquist-demo.XXXXXX)
service_pid=
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$demo"
}
trap cleanup EXIT

export XDG_CONFIG_HOME=$demo/config
port=${VELQUIST_DEMO_PORT:-18660}
"$build/tools/update-service/velquist-service" --host 127.0.0.1 --port "$port" \
  --data tools/update-service/data --state "$demo/service.sqlite" >"$demo/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
kill -0 "$service_pid" 2>/dev/null || { cat "$demo/service.log" >&2; exit 1; }

"$build/tools/demo-machine/velquist-demo-machine" "$demo/prefix"
velquist=("$build/app/cli/velquist" --service "http://127.0.0.1:$port/")

echo
echo "\$ velquist check --machine <demo prefix>"
"${velquist[@]}" check --machine "$demo/prefix"
echo
echo "\$ velquist status"
"${velquist[@]}" status
if "${velquist[@]}" --help | grep -q "^  results"; then
  echo
  echo "\$ velquist results"
  "${velquist[@]}" results
fi
