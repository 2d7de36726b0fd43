#!/usr/bin/env bash
# Pictures of the results window and the settings dialog of Vel Quist.exe under Wine on a virtual
# display, in English, German and Chinese, with the demo machine's offered updates: the results
# window as a second start with "-autorun customize" opens it (stable and beta groups, the demo's
# hidden versions), with a badge's menu open, after a version was hidden; each settings page.
#
#   scripts/screenshots-results.sh [OUT_DIR] [LANGUAGE...]   (default: build/screenshots, en de zh-CN)
#
# Needs both builds (make linux windows); Chinese texts need a CJK font (fonts-wqy-microhei).
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE_DIR=$PWD LINUX_BUILD=$PWD/build/linux WINDOWS_BUILD=$PWD/build/windows
out=${1:-build/screenshots}
shift || true
languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(en de zh-CN)
mkdir -p "$out"
out=$(cd "$out" && pwd)
GUI_SCREEN=1024x768 GUI_DESKTOP=1000x740
source scripts/gui-session.sh
source tests/gui/results-session.sh

gui_session_start
gui_graft_demo

shot() { echo "shot $(winepath -w "$out/$1.png")"; }

for lang in "${languages[@]}"; do
  velquist_exe language "$lang" >/dev/null
  gui_fresh_store
  results_from_linux_check
  main=$(text_of 4000006 "$lang") results=$(text_of 4000002 "$lang") settings=$(text_of 4001065 "$lang")
  gui_app_start
  driver --title "$main" wait-window 30000 sleep 300
  # A second start asks the running one for the results window; it ends when that has closed.
  wine "$GUI_APP_EXE" -autorun customize >>"$GUI_WORK/app.log" 2>&1 &
  second=$!
  # The stable group first; then scrolled to the hidden stable version and the beta group, where
  # the menu of the first beta row's badge hides that version.
  beta_row=$(( $(grep -o '<IsBeta>0<' "$RESULTS_DATA/XMLTESTAll.xml" | wc -l) + 2 ))
  # shellcheck disable=SC2046
  driver --title "$results" wait-window 20000 sleep 500 $(shot "results-$lang-1-open") top 1041 5 \
    $(shot "results-$lang-2-beta") badge "$beta_row" $(shot "results-$lang-3-menu") menu 2 \
    $(shot "results-$lang-4-hidden") click 1 wait-gone 10000
  wait "$second" || gui_fail "the second start did not end well"
  driver --title "$main" click 1014
  # shellcheck disable=SC2046
  driver --title "$settings" wait-window 20000 sleep 300 $(shot "settings-$lang-1") \
    tab 1 $(shot "settings-$lang-2") tab 2 $(shot "settings-$lang-3") click 2 wait-gone 10000
  # The pages stored "minimize" as the close action: close for good instead.
  velquist_exe settings set UpdateDetector/IsExit "exit program" >/dev/null
  driver --title "$main" close wait-gone 10000
  gui_app_wait_end || gui_fail "Vel Quist.exe did not end"
done
velquist_exe language en >/dev/null
echo "pictures in $out"
