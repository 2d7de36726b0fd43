#!/usr/bin/env bash
# Creates the Wine prefix the Windows tests run in, once, and waits until Wine has settled,
# so that parallel tests never race the first start. Usage: wine-prefix.sh PREFIX HOME
# (HOME: the private home the prefix's Desktop and Documents are linked to).
set -euo pipefail
prefix=$1 home=$2
mkdir -p "$home"
export WINEPREFIX=$prefix HOME=$home WINEDEBUG=-all
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  wineboot -i >/dev/null 2>&1 || true
fi
wineserver -w
test -f "$prefix/system.reg"
