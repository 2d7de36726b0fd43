#!/usr/bin/env bash
# Fetches Debian source packages and unpacks each into DIR/<pkg> (default:
# build/windows/third_party/src), for the parts of the Windows build that are compiled from
# Debian's sources. The machine's apt configuration is left alone: the source list, package
# lists and cache are private to DIR/.apt, made from the mirrors the machine already uses.
#
#   scripts/fetch-sources.sh [--into DIR] pkg[=version] ...
#
# Safe to run again: a package already unpacked is not fetched again.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
into="$root/build/windows/third_party/src"
if [ "${1:-}" = "--into" ]; then
  into=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [--into DIR] pkg[=version] ..." >&2; exit 2; }

wanted=()
for spec in "$@"; do
  [ -f "$into/${spec%%=*}/.fetched" ] || wanted+=("$spec")
done
[ ${#wanted[@]} -eq 0 ] && exit 0

state="$into/.apt"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial"

# deb-src lines for every "deb" source of the machine, both list formats.
sources_list() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris != "" && enabled != "no") {
          n = split(uris, u, " "); m = split(suites, s, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
            printf "deb-src%s %s %s %s\n", (key != "" ? " [signed-by=" key "]" : ""), u[i], s[j], comps
        }
        types = uris = suites = comps = key = enabled = ""
      }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      { field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^ +/, "")
        if (field == "types") types = $0; else if (field == "uris") uris = $0
        else if (field == "suites") suites = $0; else if (field == "components") comps = $0
        else if (field == "signed-by") key = $0; else if (field == "enabled") enabled = $0 }
      END { flush() }' "$f"
  done
}
sources_list | sort -u > "$state/sources.list"
[ -s "$state/sources.list" ] || { echo "fetch-sources: no Debian mirror in /etc/apt" >&2; exit 1; }

apt_opts=(-o "Dir::Etc::SourceList=$state/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache"
          -o APT::Sandbox::User=root -qq)
apt-get "${apt_opts[@]}" update

for spec in "${wanted[@]}"; do
  pkg=${spec%%=*}
  work="$state/download/$pkg"
  rm -rf "$work" "$into/$pkg"
  mkdir -p "$work"
  (cd "$work" && apt-get "${apt_opts[@]}" source --download-only "$spec")
  dsc=$(ls "$work"/*.dsc | head -n 1)
  dpkg-source --no-check -x "$dsc" "$into/$pkg" > /dev/null
  touch "$into/$pkg/.fetched"
  rm -rf "$work"
  echo "fetch-sources: $pkg in $into/$pkg"
done
