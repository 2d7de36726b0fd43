#!/usr/bin/env bash
# Creates the Wine prefix the Windows tests run in, once, and waits until Wine has settled,
# so that parallel tests never race the first start.
set -euo pipefail
prefix=$1
export WINEPREFIX=$prefix WINEDEBUG=-all
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  wineboot -i >/dev/null 2>&1 || true
fi
wineserver -w
test -f "$prefix/system.reg"
