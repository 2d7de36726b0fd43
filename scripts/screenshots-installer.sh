#!/usr/bin/env bash
# Pictures of the setup program's pages under Wine on a virtual display, in English, German and
# Chinese (the language Wine's locale gives it): the licence, the components, the folder, the
# install, the finish page, and the uninstaller's confirmation.
#
#   scripts/screenshots-installer.sh [OUT_DIR] [LANGUAGE...]   (default: build/screenshots, en de zh-CN)
#
# Needs both builds (make linux windows); makes the setup program.
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE_DIR=$PWD LINUX_BUILD=$PWD/build/linux WINDOWS_BUILD=$PWD/build/windows
out=${1:-build/screenshots}
shift || true
languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(en de zh-CN)
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$WINDOWS_BUILD" --target package_installer >/dev/null
setup=$(ls "$WINDOWS_BUILD"/packages/velquist-*-setup.exe)
GUI_DESKTOP=800x600
source scripts/gui-session.sh
gui_start_display
gui_start_prefix

declare -A locale=([en]=en_US.UTF-8 [de]=de_DE.UTF-8 [zh-CN]=zh_CN.UTF-8)
# The captions as the setup program shows them: the modern pages add an empty page caption, " ".
declare -A setup_title=([en]="Vel Quist Setup " [de]="Installation von Vel Quist " [zh-CN]="Vel Quist 安装 ")
declare -A uninstall_title=([en]="Vel Quist Uninstall " [de]="Deinstallation von Vel Quist " [zh-CN]="Vel Quist 卸载 ")
window() { wine "$WINDOWS_BUILD/tests/gui/window_driver.exe" --title "$1" "${@:2}"; }

for lang in "${languages[@]}"; do
  LC_ALL=${locale[$lang]} wine "$setup" >>"$GUI_WORK/setup.log" 2>&1 &
  title=${setup_title[$lang]}
  window "$title" wait-window 30000 shot "$(winepath -w "$out/installer-$lang-1-licence.png")" click 1 sleep 500 \
    shot "$(winepath -w "$out/installer-$lang-2-components.png")" click 1 sleep 500 \
    shot "$(winepath -w "$out/installer-$lang-3-folder.png")" click 1 sleep 3000 \
    shot "$(winepath -w "$out/installer-$lang-4-finish.png")" || gui_fail "the setup program's pages in $lang"
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  LC_ALL=${locale[$lang]} wine 'C:\Program Files\Tessevant\Vel Quist\Uninstall.exe' >>"$GUI_WORK/setup.log" 2>&1 &
  window "${uninstall_title[$lang]}" wait-window 30000 shot "$(winepath -w "$out/installer-$lang-5-uninstall.png")" click 1 \
    sleep 3000 || gui_fail "the uninstaller's pages in $lang"
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
done
ls "$out"/installer-*.png
