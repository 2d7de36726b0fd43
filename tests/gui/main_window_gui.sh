#!/usr/bin/env bash
# The real main window under Wine on a virtual display of its own, against the reference
# service and the demo machine: the window is found by its title, its controls are read, the
# start button runs a check whose summary and stored values are checked, pause and resume work,
# the results page is handed to the browser, and a second start hands over to the first and ends.
#
#   main_window_gui.sh LINUX_BUILD WINDOWS_BUILD SOURCE_DIR
set -euo pipefail
LINUX_BUILD=$1 WINDOWS_BUILD=$2 SOURCE_DIR=$3
# The reference service comes from the Linux build; without it the test cannot run.
[ -x "$LINUX_BUILD/tools/update-service/velquist-service" ] || { echo "no Linux build at $LINUX_BUILD"; exit 77; }
source "$SOURCE_DIR/scripts/gui-session.sh"
gui_session_start
gui_graft_demo
gui_fresh_store

# A first start: the welcome text and the first-start label, nothing running.
gui_app_start
driver wait-window 60000 \
  expect-text 1005 "Find out which of your programs have newer versions." \
  expect-text 1046 "Start Check" expect-shown 1046 expect-hidden 1001 expect-hidden 1000 \
  expect-text 1014 "<a>Settings</a>" expect-hidden 1039 ||
  gui_fail "first start"

# Start, pause (the label says resume and the check holds), resume, and the end of the check.
driver click 1046 wait-shown 1001 60000 wait-text 1005 "..." 60000 expect-text 1046 "Check Again" \
  click 1001 wait-text 1001 "Resume" 60000 sleep 2500 expect-shown 1001 expect-hidden 1046 \
  click 1001 wait-text 1001 "Cancel" 60000 \
  wait-shown 1046 120000 expect-hidden 1001 expect-shown 1008 \
  expect-text 1008 "<a>7 updates and 4 beta updates available</a>" \
  expect-store NeedUpdateCount 7 expect-store NeedUpdateBetaCount 4 expect-store IsFirst 0 \
  expect-store-prefix VelquistURL "$SERVICE_URL"results/ ||
  gui_fail "the check"
time=$(velquist_exe settings | sed -n 's/^Velquist.NeedUpdateTime  *64-bit  *stored  *\([0-9]*\).*/\1/p')
[ -n "$time" ] && [ "$time" -gt $(( $(date +%s) - 600 )) ] || gui_fail "NeedUpdateTime not stored: '$time'"
gui_wait_opened "^${SERVICE_URL}results/" 1 60 || gui_fail "the results page was not opened"

# The tray icon came with the check; its menu's download-site entry opens the maker's site.
driver expect-tray tray-menu menu 3 || gui_fail "the tray menu of a shown window"
gui_wait_opened "/download/$" 1 60 || gui_fail "the tray menu did not open the download site"

# The summary link opens the results page again. A click is given up to three tries: a display
# under load can lose a synthetic click before the window sees it.
for try in 1 2 3; do
  driver mouse-click 1008 || gui_fail "clicking the summary link"
  gui_wait_opened "^${SERVICE_URL}results/" 2 10 && break
  echo "the summary link's click $try opened nothing yet"
done
gui_wait_opened "^${SERVICE_URL}results/" 2 60 || gui_fail "the summary link did not open the results page"

# The first check chose "minimize" for the close box: closing hides the window and the program
# stays. A second start brings the window back and ends at once.
first=$GUI_APP_PID
driver close wait-window-hidden 60000 || gui_fail "the close box did not hide the window"
kill -0 "$first" 2>/dev/null || gui_fail "the program ended on the close box"
# The tray menu of the hidden window has the restore entry, which brings the window back.
driver expect-tray tray-menu menu 4 wait-window 60000 expect-shown 1008 ||
  gui_fail "the tray menu's restore entry"
driver close wait-window-hidden 60000 || gui_fail "the close box did not hide the window again"
gui_app_start
gui_app_wait_end || gui_fail "the second start did not end"
GUI_APP_PID=$first
driver wait-window 60000 expect-shown 1008 || gui_fail "the second start did not bring the window back"

# "-autorun customize" hands its request to the running instance, which opens the results window;
# the second start ends once the request has been handled, when that window has closed.
gui_app_start -autorun customize
driver --title "Manage Updates" wait-window 60000 click 1022 wait-gone 60000 || gui_fail "the results window"
gui_app_wait_end || gui_fail "the customize start did not end"
GUI_APP_PID=$first

# With "exit program" the close box ends it.
driver set-store IsExit "exit program" close wait-gone 60000 || gui_fail "closing"
gui_app_wait_end || gui_fail "Vel Quist.exe did not end after its window closed"

# A log-on start with a fresh outcome ends without a window.
gui_app_start -autorun
gui_app_wait_end || gui_fail "the background start with a fresh outcome did not end"

# With a stale outcome it checks hidden and announces the updates by the balloon instead of the
# browser; a click on the balloon opens the results page. The tray menu's fourth entry restores
# the hidden window; while the window is shown that entry is gone, and the fourth is the exit.
driver set-store NeedUpdateTime 1000000000 || gui_fail "storing an old check time"
opened=$(grep -c "^${SERVICE_URL}results/" "$VQ_OPENED_URLS")
gui_app_start -autorun
driver wait-window-hidden 60000 wait-tray 60000 wait-store-change NeedUpdateTime 120000 sleep 2500 \
  wait-window-hidden 1000 expect-tray ||
  gui_fail "the background check"
[ "$(grep -c "^${SERVICE_URL}results/" "$VQ_OPENED_URLS")" = "$opened" ] ||
  gui_fail "the background check opened the browser"
driver balloon-click || gui_fail "clicking the balloon"
gui_wait_opened "^${SERVICE_URL}results/" $((opened + 1)) 60 || gui_fail "the balloon did not open the results page"
driver tray-menu menu 4 wait-window 60000 || gui_fail "the tray menu's restore entry"
driver tray-menu menu 4 wait-gone 60000 || gui_fail "the tray menu's exit"
gui_app_wait_end || gui_fail "Vel Quist.exe did not end on the tray menu's exit"

# The first check asked for the log-on task. Wine's Task Scheduler refuses log-on triggers, so
# there it stays off; on Windows it is on.
logon=$(velquist_exe status | tr -d '\r' | sed -n 's/^Log-on start: //p')
echo "log-on start after the first check: ${logon:-unknown}"
[ "$logon" = on ] || [ "$logon" = off ] || gui_fail "status does not tell the log-on start"
echo "main window under Wine: ok"
