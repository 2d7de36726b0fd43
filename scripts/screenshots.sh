#!/usr/bin/env bash
# Pictures of the main window of Vel Quist.exe under Wine on a virtual display, in English,
# German and Chinese, against the reference service and the demo machine: before a check,
# during one, paused, after a check with updates with the tray menu open, after a check that
# failed at the service (the service stopped), after a check without updates (the demo programs
# removed), and the balloon of a log-on start that found updates.
#
#   scripts/screenshots.sh [OUT_DIR] [LANGUAGE...]      (default: build/screenshots, en de zh-CN)
#
# Needs both builds (make linux windows).
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE_DIR=$PWD LINUX_BUILD=$PWD/build/linux WINDOWS_BUILD=$PWD/build/windows
out=${1:-build/screenshots}
shift || true
languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(en de zh-CN)
mkdir -p "$out"
out=$(cd "$out" && pwd)
source scripts/gui-session.sh

# The catalogue announcement answers slowly, so the pictures catch a check in its middle.
gui_session_start --fault sf.php=delay:2500
gui_graft_demo

shot() { driver shot "$(winepath -w "$out/$1.png")"; }

# One check from the start button to its end, with pictures on the way when asked.
check_pictures() {
  local lang=$1 pictures=$2 end=$3
  gui_app_start
  driver wait-window 30000
  [ "$pictures" = yes ] && shot "$lang-1-before"
  driver click 1046 wait-shown 1001 5000 wait-shown 1000 2000
  if [ "$pictures" = yes ]; then
    shot "$lang-2-during"
    driver click 1001 sleep 600
    shot "$lang-3-paused"
    driver click 1001
  fi
  driver wait-shown 1046 120000 sleep 500
  shot "$lang-$end"
  if [ "$pictures" = yes ]; then
    driver tray-menu
    driver shot-screen "$(winepath -w "$out/$lang-7-tray-menu.png")" menu-close
  fi
  driver set-store IsExit "exit program" close wait-gone 10000
  gui_app_wait_end || gui_fail "Vel Quist.exe did not end"
}

for lang in "${languages[@]}"; do
  velquist_exe language "$lang" >/dev/null
  gui_fresh_store
  check_pictures "$lang" yes 4-updates
done
# A log-on start with a stale outcome: the hidden check ends with the balloon.
for lang in "${languages[@]}"; do
  velquist_exe language "$lang" >/dev/null
  driver set-store NeedUpdateTime 1000000000
  gui_app_start -autorun
  driver wait-tray 30000 wait-store-change NeedUpdateTime 120000 sleep 4500 \
    shot-screen "$(winepath -w "$out/$lang-8-balloon.png")" tray-menu menu 5 wait-gone 10000
  gui_app_wait_end || gui_fail "Vel Quist.exe did not end"
done
gui_stop_service
for lang in "${languages[@]}"; do
  velquist_exe language "$lang" >/dev/null
  check_pictures "$lang" no 5-failed
done
gui_start_service
gui_remove_demo
for lang in "${languages[@]}"; do
  velquist_exe language "$lang" >/dev/null
  gui_fresh_store
  check_pictures "$lang" no 6-no-updates
done
velquist_exe language en >/dev/null
echo "pictures in $out"
