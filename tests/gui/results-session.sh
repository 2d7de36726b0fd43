# Sourced after scripts/gui-session.sh by the scripts that open the results window and the
# settings dialog of Vel Quist.exe: the demo machine checked by the Linux build's velquist
# against the running reference service, its outcome (both result files and the stored values)
# handed to the Wine prefix, so the program opens with a fresh outcome and its results.

RESULTS_DATA=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Tessevant/Velquist

# The catalog text of `id` in language `lang` (its .lang file).
text_of() { sed -n "s/^$1=//p" "$SOURCE_DIR/resources/lang/$2.lang" | head -1 | tr -d '\r'; }

# Runs after gui_graft_demo and gui_fresh_store.
results_from_linux_check() {
  local demo=$GUI_WORK/demo
  local v=("$LINUX_BUILD/app/cli/velquist" --service "$SERVICE_URL")
  # The demo user's hidden versions, from that user's profile in the prefix.
  mkdir -p "$demo/config/Tessevant/Velquist"
  cp "$demo/prefix/drive_c/users/tester/AppData/Roaming/Tessevant/Velquist/XMLTEST.xml" "$demo/config/Tessevant/Velquist/"
  XDG_CONFIG_HOME=$demo/config "${v[@]}" check --machine "$demo/prefix" >/dev/null ||
    gui_fail "the Linux check of the demo machine failed"
  mkdir -p "$RESULTS_DATA"
  cp "$demo/config/Tessevant/Velquist/XMLTEST.xml" "$demo/config/Tessevant/Velquist/XMLTESTAll.xml" "$RESULTS_DATA/"
  local name value
  for name in NeedUpdateCount NeedUpdateBetaCount VelquistURL UserFlagId IsFirst; do
    value=$(XDG_CONFIG_HOME=$demo/config "${v[@]}" settings | awk -v n="Velquist\\\\$name" '$1 == n {
      sub(/^[^ ]+ +[^ ]+ +[^ ]+ +/, ""); gsub(/^"|"$/, ""); print }')
    velquist_exe settings set "Velquist/$name" "$value" >/dev/null
  done
  velquist_exe settings set Velquist/NeedUpdateTime "$(date +%s)" >/dev/null
}
