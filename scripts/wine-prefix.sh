#!/usr/bin/env bash
# Creates the Wine prefix the Windows tests run in, once, and waits until Wine has settled,
# so that parallel tests never race the first start. Run with the tests' private HOME: Wine
# links the prefix's Desktop, Documents, ... to it, and links a prefix made earlier under
# another home are pointed there too, so no scan ever leaves the build tree.
set -euo pipefail
prefix=$1
export WINEPREFIX=$prefix WINEDEBUG=-all
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  wineboot -i >/dev/null 2>&1 || true
fi
wineserver -w
test -f "$prefix/system.reg"
for link in "$prefix"/drive_c/users/*/*; do
  [ -L "$link" ] || continue
  case "$(readlink "$link")" in "$HOME"|"$HOME"/*) ;; *) ln -sfn "$HOME" "$link" ;; esac
done
