#!/usr/bin/env bash
# Fetches Debian source packages for the Windows build and unpacks them.
#
#   scripts/fetch-sources.sh DEST PACKAGE[=VERSION]...
#
# Each source package ends up unpacked in DEST/src/PACKAGE. apt works with a private sources
# list (deb-src entries for Debian bookworm) and private state and cache folders under DEST/apt,
# so the machine's own apt configuration and state are never read or changed. apt checks every
# download against the signed archive index. Running the script again does nothing for a package
# whose requested version is already unpacked.
set -euo pipefail

usage() { echo "usage: $0 DEST PACKAGE[=VERSION]..." >&2; exit 2; }
[ $# -ge 2 ] || usage

dest=$1
shift
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

mirror=${VELQUIST_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security_mirror=${VELQUIST_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

apt_dir=$dest/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$dest/src" "$dest/downloads"
cat >"$apt_dir/sources.list.new" <<EOF
deb-src [signed-by=$keyring] $mirror bookworm main
deb-src [signed-by=$keyring] $mirror bookworm-updates main
deb-src [signed-by=$keyring] $security_mirror bookworm-security main
EOF
mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"

apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::Etc::Preferences=/dev/null"
  -o "Dir::Etc::PreferencesParts=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
)
# apt hands downloads to its unprivileged user, which cannot write into a build tree owned by
# root; as root, download as root into the private folders instead.
[ "$(id -u)" -ne 0 ] || apt_opts+=(-o "APT::Sandbox::User=root")

updated=0
update_index() {
  [ $updated -eq 0 ] || return 0
  echo "fetch-sources: updating the private source index" >&2
  apt-get -qq "${apt_opts[@]}" update
  updated=1
}

for wanted in "$@"; do
  pkg=${wanted%%=*}
  version=
  [ "$wanted" = "$pkg" ] || version=${wanted#*=}
  case $pkg in
    '' | *[!a-z0-9.+-]*) echo "fetch-sources: bad package name '$pkg'" >&2; exit 2 ;;
  esac

  target=$dest/src/$pkg
  stamp=$target/.velquist-source
  if [ -f "$stamp" ] && { [ -z "$version" ] || [ "$(cat "$stamp")" = "$pkg=$version" ]; }; then
    continue
  fi

  update_index
  work=$dest/downloads/$pkg
  rm -rf "$work"
  mkdir -p "$work"
  echo "fetch-sources: fetching $wanted" >&2
  (cd "$work" && apt-get -qq "${apt_opts[@]}" source --download-only "$wanted")
  dsc=$(find "$work" -maxdepth 1 -name '*.dsc' | head -n 1)
  [ -n "$dsc" ] || { echo "fetch-sources: no source package for '$wanted'" >&2; exit 1; }
  got=$(sed -n 's/^Version: //p' "$dsc" | head -n 1)

  rm -rf "$target" "$work/unpacked"
  # apt already checked the files against the signed index.
  dpkg-source --no-check -x "$dsc" "$work/unpacked" >/dev/null
  mv "$work/unpacked" "$target"
  rm -rf "$work"
  echo "$pkg=${version:-$got}" >"$stamp"
  echo "fetch-sources: $pkg $got in $target" >&2
done
