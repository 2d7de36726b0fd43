#!/usr/bin/env bash
# The Windows executables carry what MinGW-w64 has of the Linux build's hardening: address
# randomisation with high entropy (and the relocations it needs), no execution of data, the
# stack protector and fortified functions (the messages of libssp, linked in, that report them).
#
#   hardening_test.sh EXE...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 EXE..." >&2; exit 2; }
fail() { echo "FAIL: $*" >&2; exit 1; }
for exe in "$@"; do
  name=$(basename "$exe")
  header=$(x86_64-w64-mingw32-objdump -p "$exe")
  characteristics=$(sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p' <<<"$header")
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -qw "$flag" <<<"$characteristics" || fail "$name lacks $flag"
  done
  x86_64-w64-mingw32-objdump -h "$exe" | grep -q ' \.reloc ' || fail "$name has no relocations: it cannot move"
  texts=$(strings -a "$exe")
  grep -q 'stack smashing detected' <<<"$texts" || fail "$name has no stack protector"
  grep -q 'buffer overflow detected' <<<"$texts" || fail "$name has no fortified functions"
done
echo "hardened: $*"
