#!/usr/bin/env bash
# Makes the Debian package from a Linux build tree:
#
#   make-deb.sh BUILD_DIR OUTPUT VERSION
#
# The build's install rules fill /usr of a staging root (programs stripped); man pages come from
# the staged programs' own --help, the dependencies from the libraries the programs link.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 BUILD_DIR OUTPUT VERSION" >&2; exit 2; }
build=$(cd "$1" && pwd) output=$(realpath -m "$2") version=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in dpkg-deb dpkg-shlibdeps help2man; do
  command -v "$tool" >/dev/null || { echo "make-deb: $tool is missing (Debian packages dpkg-dev, help2man)" >&2; exit 1; }
done
umask 022
maintainer="Tessevant Ltd <packages@tessevant.example>"
programs=(velquist velquist-service)

work=$(mktemp -d "$build/deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr --strip >/dev/null
# What plain stripping keeps and no one reads.
strip --remove-section=.comment --remove-section=.note "${programs[@]/#/$root/usr/bin/}"
for p in "${programs[@]}"; do
  [ -x "$root/usr/bin/$p" ] || { echo "make-deb: the build installs no $p" >&2; exit 1; }
done

# Man pages. The programs run from the staging root, with state and settings of their own; the
# staging paths in the defaults they print are turned into the installed ones.
man=$root/usr/share/man/man1
mkdir -p "$man" "$work/state" "$work/config"
for p in "${programs[@]}"; do
  PATH=$root/usr/bin:$PATH XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config \
    help2man --no-info --version-string="$version" --include="$here/../man/$p.h2m" \
             --output="$work/$p.1" "$p"
  # In the page a "-" is written "\-".
  STATE="${work//-/\\-}/state" ROOT="${root//-/\\-}/" \
    perl -pe 's/\Q$ENV{STATE}\E/~\/.local\/state/g; s/\Q$ENV{ROOT}\E/\//g' "$work/$p.1" | gzip -9n >"$man/$p.1.gz"
done

# Documentation that every Debian package carries. The changelog date is that of the sources'
# last commit, so the same sources give the same package.
doc=$root/usr/share/doc/velquist
mkdir -p "$doc"
install -m 644 "$here/copyright" "$doc/copyright"
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)}
sed -e "s|@VERSION@|$version|" -e "s|@MAINTAINER@|$maintainer|" -e "s|@DATE@|$(LC_ALL=C date -u -R -d "@$epoch")|" \
  "$here/changelog.in" | gzip -9n >"$doc/changelog.gz"

# Dependencies: the packages of the shared libraries the programs need, with their versions.
mkdir -p "$work/debian"
printf 'Source: velquist\n\nPackage: velquist\nArchitecture: any\n' >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O "${programs[@]/#/root/usr/bin/}" 2>"$work/shlibdeps.log" |
          sed -n 's/^shlibs:Depends=//p') || { cat "$work/shlibdeps.log" >&2; exit 1; }
[ -n "$depends" ] || { echo "make-deb: no dependencies found" >&2; cat "$work/shlibdeps.log" >&2; exit 1; }
rm -rf "$work/debian"

mkdir -p "$root/DEBIAN"
size=$(du -sk --apparent-size "$root/usr" | cut -f1)
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$(dpkg --print-architecture)|" -e "s|@MAINTAINER@|$maintainer|" \
    -e "s|@SIZE@|$size|" -e "s|@DEPENDS@|$depends|" "$here/control.in" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -printf '%P\n' | LC_ALL=C sort | sed 's|^|usr/|' | xargs -d '\n' md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

# No file is newer than the sources.
find "$root" -newermt "@$epoch" -exec touch -h -d "@$epoch" {} +

mkdir -p "$(dirname "$output")"
# One package per folder: an older version's package is replaced, not kept beside it.
find "$(dirname "$output")" -maxdepth 1 -name 'velquist_*.deb' ! -name "$(basename "$output")" -delete
dpkg-deb --root-owner-group -Zxz --build "$root" "$output.part" >/dev/null
mv -f "$output.part" "$output"
echo "make-deb: $output"
