# Sourced by the scripts that run Vel Quist.exe under Wine: a virtual X display, a Wine prefix
# and home of their own, the reference update service on a free loopback port, the demo
# machine grafted onto the prefix, and helpers to start the program and drive its window.
#
# Needs: LINUX_BUILD and WINDOWS_BUILD (build folders) and SOURCE_DIR; GUI_SCREEN and GUI_DESKTOP
# may give the display's and Wine's desktop's sizes. Sets: GUI_WORK, SERVICE_URL.
# Call gui_session_start first; gui_session_stop runs on exit.

GUI_WORK=$(mktemp -d /tmp/velquist-gui.XXXXXX)
GUI_XVFB_PID=
GUI_SERVICE_PID=
GUI_APP_PID=
SERVICE_URL=
export HOME=$GUI_WORK/home WINEPREFIX=$GUI_WORK/prefix WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
export VQ_OPENED_URLS=$GUI_WORK/opened-urls
mkdir -p "$HOME"

gui_session_stop() {
  [ -n "$GUI_APP_PID" ] && kill "$GUI_APP_PID" 2>/dev/null
  [ -n "$GUI_SERVICE_PID" ] && kill "$GUI_SERVICE_PID" 2>/dev/null && wait "$GUI_SERVICE_PID" 2>/dev/null
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  [ -n "$GUI_XVFB_PID" ] && kill "$GUI_XVFB_PID" 2>/dev/null && wait "$GUI_XVFB_PID" 2>/dev/null
  rm -rf "$GUI_WORK"
}
trap gui_session_stop EXIT

gui_fail() {
  echo "FAIL: $*" >&2
  [ -f "$GUI_WORK/service.log" ] && tail -5 "$GUI_WORK/service.log" >&2
  [ -s "$GUI_WORK/app.log" ] && { echo "--- Vel Quist.exe said:" >&2; tail -20 "$GUI_WORK/app.log" >&2; }
  local dumps
  dumps=$(find "$WINEPREFIX/drive_c/users" -name 'crash-*.dmp' 2>/dev/null | head -3)
  [ -n "$dumps" ] && echo "--- crash dumps: $dumps" >&2
  exit 1
}

# A display of its own: the X server takes the first free number itself and says which, so two
# sessions started at once never share one (the first to end would take the other's away).
gui_start_display() {
  local n=
  Xvfb -displayfd 1 -screen 0 "${GUI_SCREEN:-800x600}x24" -nolisten tcp >"$GUI_WORK/display" 2>"$GUI_WORK/xvfb.log" &
  GUI_XVFB_PID=$!
  for _ in $(seq 100); do
    n=$(tr -dc '0-9' <"$GUI_WORK/display" 2>/dev/null)
    [ -n "$n" ] && break
    kill -0 "$GUI_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$n" ] || gui_fail "no virtual display could be started: $(tail -1 "$GUI_WORK/xvfb.log")"
  export DISPLAY=:$n
}

gui_start_service() {
  "$LINUX_BUILD/tools/update-service/velquist-service" --host 127.0.0.1 --port 0 \
    --data "$SOURCE_DIR/tools/update-service/data" --state "$GUI_WORK/service.sqlite" "$@" \
    >"$GUI_WORK/service.log" 2>&1 &
  GUI_SERVICE_PID=$!
  for _ in $(seq 100); do grep -q ' at http' "$GUI_WORK/service.log" 2>/dev/null && break; sleep 0.05; done
  SERVICE_URL=$(sed -n 's/.* at \(http[^ ]*\).*/\1/p' "$GUI_WORK/service.log" | head -1)
  [ -n "$SERVICE_URL" ] || gui_fail "the reference service did not start"
}

gui_stop_service() {
  kill "$GUI_SERVICE_PID" 2>/dev/null && wait "$GUI_SERVICE_PID" 2>/dev/null
  GUI_SERVICE_PID=
}

# The demo machine's programs in the prefix's registry and drive C, and its user's hidden versions.
gui_graft_demo() {
  local demo=$GUI_WORK/demo
  rm -rf "$demo"
  "$LINUX_BUILD/tools/demo-machine/velquist-demo-machine" "$demo/prefix" >/dev/null
  python3 - "$demo/prefix/system.reg" "$demo/uninstall.reg" <<'EOF'
import re, sys
out = ["REGEDIT4", ""]
keep = False
for line in open(sys.argv[1], encoding="utf-8"):
    line = line.rstrip("\n")
    m = re.match(r"^\[(.*)\] \d+$", line)
    if m:
        key = m.group(1).replace("\\\\", "\\")
        keep = "\\Uninstall\\" in key
        if keep:
            out += ["", "[HKEY_LOCAL_MACHINE\\" + key + "]"]
    elif keep and line.startswith('"'):
        out.append(line)
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")
EOF
  wine regedit /S "$(winepath -w "$demo/uninstall.reg")" 2>/dev/null
  cp -r "$demo/prefix/drive_c/Program Files/." "$WINEPREFIX/drive_c/Program Files/" 2>/dev/null || true
  local data
  data=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Tessevant/Velquist
  mkdir -p "$data"
  cp "$demo/prefix/drive_c/users/tester/AppData/Roaming/Tessevant/Velquist/XMLTEST.xml" "$data/"
}

gui_remove_demo() {
  wine reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /f >/dev/null 2>&1 || true
}

gui_start_prefix() {
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  # One virtual desktop, so windows get Wine's own frame and caption without a window manager;
  # web addresses go to a recorder instead of a browser.
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "${GUI_DESKTOP:-640x360}" /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$SOURCE_DIR/tests/gui/record-url.sh" /f >/dev/null 2>&1
  # Wine draws the caption buttons with Marlett, found in the Windows font folder.
  [ -f /usr/share/wine/fonts/marlett.ttf ] && cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  # Chinese texts in the Western dialog fonts come from a CJK font, as Windows links them.
  python3 "$SOURCE_DIR/scripts/wine-fontlink.py" "$GUI_WORK/fontlink.reg"
  wine regedit /S "$(winepath -w "$GUI_WORK/fontlink.reg")" 2>/dev/null
  wineserver -w
}

gui_session_start() {
  gui_start_display
  gui_start_prefix
  gui_start_service "$@"
}

velquist_exe() { wine "$WINDOWS_BUILD/app/cli/velquist.exe" "$@"; }
# The window is found by its title in the language chosen now.
driver() {
  wine "$WINDOWS_BUILD/tests/gui/window_driver.exe" --catalog "$(winepath -w "$WINDOWS_BUILD/app/windows/lang")" \
    --title-id 4000006 "$@"
}

# Forgets the outcome of earlier checks and points the program at the running service.
gui_fresh_store() {
  wine reg delete 'HKCU\Software\Tessevant\SettingStore\Velquist' /f >/dev/null 2>&1 || true
  velquist_exe settings set Velquist/ServiceUrl "$SERVICE_URL" >/dev/null
}

gui_app_start() {
  wine "$WINDOWS_BUILD/app/windows/Vel Quist.exe" "$@" >>"$GUI_WORK/app.log" 2>&1 &
  GUI_APP_PID=$!
}

# Waits up to SECONDS for at least COUNT addresses matching PATTERN (grep) to have been opened.
gui_wait_opened() {
  local pattern=$1 count=$2 seconds=$3 opened
  for _ in $(seq $((seconds * 10))); do
    opened=$(grep -c -- "$pattern" "$VQ_OPENED_URLS" 2>/dev/null) || true
    [ "${opened:-0}" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}

gui_app_wait_end() {
  local pid=$GUI_APP_PID
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  GUI_APP_PID=
  ! kill -0 "$pid" 2>/dev/null
}
