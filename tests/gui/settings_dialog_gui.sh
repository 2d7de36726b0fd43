#!/usr/bin/env bash
# The settings dialog of Vel Quist.exe under Wine on a virtual display of its own: a choice made
# on each of its three pages and OK are kept in the store and shown again after the program was
# ended and started anew (the language at once: the main window's title changes); a second visit
# whose changes end with Cancel leaves every stored choice as it was.
#
#   settings_dialog_gui.sh LINUX_BUILD WINDOWS_BUILD SOURCE_DIR
set -euo pipefail
LINUX_BUILD=$1 WINDOWS_BUILD=$2 SOURCE_DIR=$3
[ -x "$LINUX_BUILD/tools/update-service/velquist-service" ] || { echo "no Linux build at $LINUX_BUILD"; exit 77; }
source "$SOURCE_DIR/scripts/gui-session.sh"
gui_session_start
gui_fresh_store

# The stored choices, one "name value" line each, as `velquist settings` shows them.
stored() {
  velquist_exe settings | tr -d '\r' | awk '
    $1 ~ /^(UpdateDetector\\(CheckUpdate|IsExit|Languag)|Velquist\\IsShowBeta)$/ {
      name = $1; sub(/^[^ ]+ +[^ ]+ +[^ ]+ +/, ""); print name " " $0 }'
}
expect_stored() {
  local now
  now=$(stored)
  [ "$now" = "$1" ] || gui_fail "$2: the store holds
$now
not
$1"
}
settings_window() { driver --title-id 4001065 "$@"; }

# First visit (English): the page opening stores the defaults "Auto" and "minimize"; the choices
# made here differ from them. Page 1: notify of a new version, German; page 2: beta versions
# hidden; page 3: closing ends the program.
gui_app_start
driver wait-window 60000 click 1014 || gui_fail "the settings link"
settings_window wait-window 60000 \
  press 1028 expect-checked 1028 1 expect-checked 1024 0 select 1029 1 \
  tab 1 expect-checked 1002 0 press 1002 expect-checked 1002 1 \
  tab 2 expect-checked 1033 1 press 1032 expect-checked 1032 1 expect-checked 1033 0 \
  click 1 wait-gone 60000 || gui_fail "the first visit"
want='Velquist\IsShowBeta present
UpdateDetector\IsExit "exit program"
UpdateDetector\CheckUpdate "Notify"
UpdateDetector\Languag "Deutsch"'
expect_stored "$want" "after OK"
# The language was applied at once: the main window is found by its German title, and with
# "exit program" its close box ends the program.
driver wait-window 60000 close wait-gone 60000 || gui_fail "the main window after OK"
gui_app_wait_end || gui_fail "Vel Quist.exe did not end on the close box"

# Second visit, after a new start: every choice is shown as made. Changes on each page, then
# Cancel: the store keeps the first visit's choices.
gui_app_start
driver wait-window 60000 click 1014 || gui_fail "the settings link after a new start"
settings_window wait-window 60000 \
  expect-checked 1028 1 expect-checked 1024 0 expect-selected 1029 Deutsch \
  press 1024 select 1029 0 \
  tab 1 expect-checked 1002 1 press 1002 \
  tab 2 expect-checked 1032 1 expect-checked 1033 0 press 1033 \
  click 2 wait-gone 60000 || gui_fail "the second visit"
expect_stored "$want" "after Cancel"
driver close wait-gone 60000 || gui_fail "the main window after Cancel"
gui_app_wait_end || gui_fail "Vel Quist.exe did not end"
echo "settings dialog under Wine: ok"
