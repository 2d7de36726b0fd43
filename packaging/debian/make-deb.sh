#!/usr/bin/env bash
# Makes the Debian packages velquist and velquist-service from a Linux build tree:
#
#   make-deb.sh BUILD_DIR OUTPUT_DIR VERSION      (VELQUIST_HOMEPAGE: the packages' Homepage)
#
# The build's install rules fill /usr of a staging root (programs stripped): the install
# component velquist-service is that package's, the rest is velquist's. Man pages come from the
# staged programs' own --help; the control data from control, as dpkg-gencontrol writes it, with
# the dependencies that dpkg-shlibdeps finds for the libraries each package's programs link.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 BUILD_DIR OUTPUT_DIR VERSION" >&2; exit 2; }
build=$(cd "$1" && pwd) output=$(realpath -m "$2") version=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in dpkg-deb dpkg-shlibdeps dpkg-gencontrol help2man; do
  command -v "$tool" >/dev/null || { echo "make-deb: $tool is missing (Debian packages dpkg-dev, help2man)" >&2; exit 1; }
done
umask 022
maintainer="Tessevant Ltd <packages@tessevant.example>"
homepage=${VELQUIST_HOMEPAGE:-https://tessevant.example/velquist/}
packages=(velquist velquist-service)

work=$(mktemp -d "$build/deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A Debian source tree in miniature, as the dpkg tools expect it: debian/control,
# debian/changelog, and each package's staging root in debian/PACKAGE. The changelog's date is
# that of the sources' last commit, so the same sources give the same packages.
source=$work/source
mkdir -p "$source/debian"
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)}
sed -e "s|@MAINTAINER@|$maintainer|" -e "s|@HOMEPAGE@|$homepage|" "$here/control" >"$source/debian/control"
sed -e "s|@VERSION@|$version|" -e "s|@MAINTAINER@|$maintainer|" -e "s|@DATE@|$(LC_ALL=C date -u -R -d "@$epoch")|" \
  "$here/changelog.in" >"$source/debian/changelog"

# Everything installed, and the service's part of it.
DESTDIR=$work/all cmake --install "$build" --prefix /usr --strip >/dev/null
DESTDIR=$work/service cmake --install "$build" --prefix /usr --strip --component velquist-service >/dev/null
stage() {
  local package=$1 root=$source/debian/$1
  if [ "$package" = velquist-service ]; then
    cp -a "$work/service" "$root"
  else
    cp -a "$work/all" "$root"
    (cd "$work/service" && find . -type f -print0) | (cd "$root" && xargs -0r rm -f)
    find "$root" -mindepth 1 -type d -empty -delete
  fi
}

for package in "${packages[@]}"; do
  stage "$package"
  root=$source/debian/$package
  [ -x "$root/usr/bin/$package" ] || { echo "make-deb: the build installs no $package" >&2; exit 1; }
  mapfile -t programs < <(find "$root/usr/bin" -type f -perm -u+x | LC_ALL=C sort)
  # What plain stripping keeps and no one reads.
  strip --remove-section=.comment --remove-section=.note "${programs[@]}"

  # Man pages. The programs run from the staging root, with state and settings of their own;
  # the staging paths in the defaults they print are turned into the installed ones.
  man=$root/usr/share/man/man1
  mkdir -p "$man" "$work/state" "$work/config"
  for program in "${programs[@]}"; do
    p=$(basename "$program")
    PATH=$root/usr/bin:$PATH XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config \
      help2man --no-info --version-string="$version" --include="$here/../man/$p.h2m" \
               --output="$work/$p.1" "$p"
    # In the page a "-" is written "\-".
    STATE="${work//-/\\-}/state" ROOT="${root//-/\\-}/" \
      perl -pe 's/\Q$ENV{STATE}\E/~\/.local\/state/g; s/\Q$ENV{ROOT}\E/\//g' "$work/$p.1" | gzip -9n >"$man/$p.1.gz"
  done

  # Documentation that every Debian package carries.
  doc=$root/usr/share/doc/$package
  mkdir -p "$doc"
  install -m 644 "$here/copyright" "$doc/copyright"
  gzip -9n <"$source/debian/changelog" >"$doc/changelog.gz"

  # The control data: the package's stanza of control, with the packages of the shared
  # libraries its programs need, in their versions; the maintainer scripts.
  mkdir -p "$root/DEBIAN"
  (cd "$source" && dpkg-shlibdeps "-Tdebian/$package.substvars" "${programs[@]#"$source/"}" 2>"$work/shlibdeps.log") ||
    { cat "$work/shlibdeps.log" >&2; exit 1; }
  grep -q '^shlibs:Depends=.' "$source/debian/$package.substvars" ||
    { echo "make-deb: no dependencies found for $package" >&2; cat "$work/shlibdeps.log" >&2; exit 1; }
  for script in preinst postinst prerm postrm; do
    [ -f "$here/$package.$script" ] && install -m 755 "$here/$package.$script" "$root/DEBIAN/$script"
  done
  (cd "$source" && dpkg-gencontrol "-p$package" "-Pdebian/$package" "-Tdebian/$package.substvars" -fdebian/files)
  (cd "$root" && find usr -type f -printf '%P\n' | LC_ALL=C sort | sed 's|^|usr/|' | xargs -d '\n' md5sum) >"$root/DEBIAN/md5sums"
  chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

  # No file is newer than the sources.
  find "$root" -newermt "@$epoch" -exec touch -h -d "@$epoch" {} +

  mkdir -p "$output"
  deb=$output/${package}_${version}_$(dpkg --print-architecture).deb
  # One version per folder: an older version's package is replaced, not kept beside it.
  find "$output" -maxdepth 1 -name "${package}_*.deb" ! -name "$(basename "$deb")" -delete
  dpkg-deb --root-owner-group -Zxz --build "$root" "$deb.part" >/dev/null
  mv -f "$deb.part" "$deb"
  echo "make-deb: $deb"
done
