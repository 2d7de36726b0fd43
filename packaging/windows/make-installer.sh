#!/usr/bin/env bash
# Makes the Windows setup program from a Windows build tree:
#
#   make-installer.sh BUILD_DIR OUTPUT VERSION MAIN_EXE
#
# VELQUIST_HOMEPAGE and VELQUIST_HELP_URL give the links of the uninstall entry.
# The build's install rules fill a staging folder (executables stripped); the setup program
# copies exactly those files, and its uninstaller deletes exactly those files again, so nothing
# else in the folder the user picked is ever removed.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 BUILD_DIR OUTPUT VERSION MAIN_EXE" >&2; exit 2; }
build=$(cd "$1" && pwd) output=$(realpath -m "$2") version=$3 main=$4
here=$(cd "$(dirname "$0")" && pwd)
command -v makensis >/dev/null || { echo "make-installer: makensis is missing (Debian package nsis)" >&2; exit 1; }
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "make-installer: version '$version' is not N.N.N" >&2; exit 1; }

work=$(mktemp -d "$build/installer.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/stage
cmake --install "$build" --prefix "$stage" --strip >/dev/null
for f in "$main" LICENSE.txt; do
  [ -f "$stage/$f" ] || { echo "make-installer: the build installs no $f" >&2; exit 1; }
done

# NSIS text: "$" is written "$$"; Windows paths take backslashes.
nsis_escape() { printf '%s' "${1//\$/\$\$}"; }
nsis_text() { local t; t=$(nsis_escape "$1"); printf '%s' "${t//\//\\}"; }

mapfile -t files < <(cd "$stage" && find . -type f -printf '%P\n' | LC_ALL=C sort)
mapfile -t dirs < <(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r)
{
  last=
  for f in "${files[@]}"; do
    dir=$(dirname "$f")
    if [ "$dir" != "$last" ]; then
      if [ "$dir" = . ]; then echo 'SetOutPath "$INSTDIR"'; else echo "SetOutPath \"\$INSTDIR\\$(nsis_text "$dir")\""; fi
      last=$dir
    fi
    echo "File \"${stage//\$/\$\$}/${f//\$/\$\$}\""
  done
} >"$work/files.nsh"
{
  for f in "${files[@]}"; do echo "Delete \"\$INSTDIR\\$(nsis_text "$f")\""; done
  # Deepest first: a folder goes only once it is empty.
  for d in "${dirs[@]}"; do echo "RMDir \"\$INSTDIR\\$(nsis_text "$d")\""; done
} >"$work/unfiles.nsh"

mkdir -p "$(dirname "$output")"
# One package per folder: an older version's setup program is replaced, not kept beside it.
find "$(dirname "$output")" -maxdepth 1 -name 'velquist-*-setup.exe' ! -name "$(basename "$output")" -delete
makensis -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$version" "-DVERSION4=$version.0" "-DMAIN_EXE=$main" \
  "-DFILES=$work/files.nsh" "-DUNFILES=$work/unfiles.nsh" "-DLICENSE=$stage/LICENSE.txt" \
  "-DHOMEPAGE=$(nsis_escape "${VELQUIST_HOMEPAGE:-https://tessevant.example/velquist/}")" \
  "-DHELP_URL=$(nsis_escape "${VELQUIST_HELP_URL:-https://tessevant.example/velquist/help/}")" \
  "-DOUTFILE=$output.part" \
  "$here/velquist.nsi"
mv -f "$output.part" "$output"
echo "make-installer: $output"
