#!/usr/bin/env bash
# The results window of Vel Quist.exe under Wine on a virtual display of its own, against the
# reference service and the demo machine: after a check in the main window, a second start with
# "-autorun customize" opens the results window with the demo's updates; hiding a version there
# and pressing OK keeps it in the result files (velquist results), in the pending counts and on
# the service's results page (the push); the second start ends once the window has closed.
#
#   results_window_gui.sh LINUX_BUILD WINDOWS_BUILD SOURCE_DIR
set -euo pipefail
LINUX_BUILD=$1 WINDOWS_BUILD=$2 SOURCE_DIR=$3
[ -x "$LINUX_BUILD/tools/update-service/velquist-service" ] || { echo "no Linux build at $LINUX_BUILD"; exit 77; }
GUI_SCREEN=1024x768 GUI_DESKTOP=1000x740
source "$SOURCE_DIR/scripts/gui-session.sh"
source "$SOURCE_DIR/tests/gui/results-session.sh"
gui_session_start
gui_graft_demo
gui_fresh_store

gui_app_start
driver wait-window 60000 click 1046 wait-shown 1001 60000 wait-shown 1046 120000 \
  expect-store NeedUpdateCount 7 expect-store NeedUpdateBetaCount 4 || gui_fail "the check"

# The end of the check opens the results page; the window takes the hand-over only after the
# shell has let go of it, which a loaded machine can make take many seconds.
gui_wait_opened "^${SERVICE_URL}results/" 1 60 || {
  velquist_exe status >&2 || true
  gui_fail "the results page was not opened"
}

wine "$GUI_APP_EXE" -autorun customize >>"$GUI_WORK/app.log" 2>&1 &
second=$!
# Two headers, 8 stable rows (PuTTY's hidden one last) and 4 beta rows; row 1 is 7-Zip's stable
# update, whose menu's second item hides this version.
if ! driver --title "Manage Updates" wait-window 60000 expect-rows 1041 14 badge 1 menu 2 click 1 wait-gone 60000; then
  kill -0 "$second" 2>/dev/null && echo "the second start is still waiting for its hand-over" >&2
  gui_fail "the results window"
fi
for _ in $(seq 600); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && gui_fail "the second start did not end after the results window closed"
wait "$second" || true

out=$(velquist_exe results --json)
grep -q '"name":"7-Zip","offered":"24.08","track":"stable","visibility":"this version hidden"' <<<"$out" ||
  gui_fail "velquist results: $out"
# The pending counts tell beta from stable by "beta" in the offered version's text: the demo's
# beta versions (3.0.0, 132.0, ...) have none, so the three of them whose programs' stable
# versions are shown count with the six stable updates still shown.
driver expect-store NeedUpdateCount 9 expect-store NeedUpdateBetaCount 0 || gui_fail "the pending counts"

# The service's results page shows the choice: 7-Zip's stable version with "hide this version".
srid=$(python3 - "$RESULTS_DATA/XMLTESTAll.xml" <<'PY'
import sys, xml.etree.ElementTree as tree
for item in tree.parse(sys.argv[1]).getroot():
    if item.findtext("Name") == "7-Zip" and item.findtext("IsBeta") == "0":
        print(item.findtext("ID"))
        break
PY
)
page=$(velquist_exe settings | tr -d "\r" | sed -n 's/^Velquist.VelquistURL  *text  *stored  *"\(.*\)"$/\1/p')
[ -n "$srid" ] && [ -n "$page" ] || gui_fail "no program id ($srid) or results page ($page)"
hostport=${page#http://}; hostport=${hostport%%/*}; path=/${page#http://*/}
exec 3<>"/dev/tcp/${hostport%:*}/${hostport#*:}"
printf 'GET %s HTTP/1.0\r\nHost: %s\r\n\r\n' "$path" "$hostport" >&3
html=$(cat <&3)
exec 3<&-
grep -q "name=\"s-$srid\" value=\"2\" checked>" <<<"$html" || gui_fail "the results page does not show 7-Zip's version hidden"
echo "results window under Wine: ok"
