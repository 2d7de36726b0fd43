#!/usr/bin/env bash
# The tests that start processes, servers, displays and Wine prefixes, ROUNDS times each and JOBS
# at a time, beside a build that keeps every core busy: a failure that comes only by chance shows
# here rather than in CI. Not part of `make test`; run it before calling such a test stable.
#
#   scripts/stress-tests.sh [ROUNDS] [JOBS] [BUILD_JOBS]     (default: 10 rounds, 4 tests, nproc)
#
# Needs both builds (make linux windows). The load is a from-scratch build of the Linux preset in
# build/stress-load without the compiler cache, again and again, beside an up-to-date build of
# each tree under test (its staging steps run while the tests read). Exits non-zero when any
# round of any test failed; ctest's output names it.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10} jobs=${2:-4} build_jobs=${3:-$(nproc)}
windows_tests='_gui|wine_e2e|installer_wine'
linux_tests='e2e|replaced_files|browser_sync|package_deb|service_test|guarded_server'
for tree in build/linux build/windows; do
  [ -f "$tree/CTestTestfile.cmake" ] || { echo "stress-tests: no $tree: run make linux windows first" >&2; exit 1; }
done

load=build/stress-load
mkdir -p "$load"
cmake -S . -B "$load" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUIST_FUZZERS=OFF >"$load.log" 2>&1 ||
  { tail -20 "$load.log" >&2; echo "stress-tests: the load build could not be configured" >&2; exit 1; }
# In a session of its own, so that it and every compiler it started end together.
setsid bash -c '
  while :; do
    cmake --build build/linux -j 2 && cmake --build build/windows -j 2
    CCACHE_DISABLE=1 cmake --build "$0" --clean-first -j "$1"
  done' "$load" "$build_jobs" >>"$load.log" 2>&1 &
load_pid=$!
trap 'kill -- -"$load_pid" 2>/dev/null || true; wait "$load_pid" 2>/dev/null || true' EXIT
echo "stress-tests: a build beside the tests ($build_jobs jobs, output in $load.log)"

status=0
run() {
  local tree=$1 tests=$2 start=$SECONDS
  echo "stress-tests: $tree: tests matching '$tests', $rounds rounds, $jobs at a time"
  if ctest --test-dir "$tree" -R "$tests" -j "$jobs" --repeat "until-fail:$rounds" --output-on-failure; then
    echo "stress-tests: $tree: every round passed ($((SECONDS - start)) s)"
  else
    echo "stress-tests: $tree: a round failed ($((SECONDS - start)) s)" >&2
    status=1
  fi
}
run build/windows "$windows_tests"
run build/linux "$linux_tests"
exit "$status"
