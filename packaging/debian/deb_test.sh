#!/usr/bin/env bash
# The Debian package: what it declares and holds, lintian, and an install into a scratch root
# whose programs run from there, find their data there and are removed again.
#
#   deb_test.sh DEB BUILD_DIR WORK_DIR VERSION
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 DEB BUILD_DIR WORK_DIR VERSION" >&2; exit 2; }
deb=$(realpath "$1") build=$(realpath "$2") work=$3 version=$4
fail() { echo "FAIL: $*" >&2; [ -f "$work/service.log" ] && cat "$work/service.log" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/home" "$work/config"
work=$(realpath "$work")
# Nothing of the user's own: settings, state, dpkg and lintian configuration.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
unset VELQUIST_RESOURCES WINEPREFIX
service_pid=
trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null; true' EXIT

# --- the control data ---
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = velquist ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
depends=$(field Depends)
# The package names in Depends, one a line (alternatives too).
depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk 'NF {print $1}')
dpkg-deb --info "$deb" >/dev/null || fail "dpkg-deb cannot read the package"

# --- the contents: our files, under /usr only, owned by root ---
contents=$(dpkg-deb --contents "$deb")
for path in usr/bin/velquist usr/bin/velquist-service usr/share/velquist/data/Velquist.xml \
            usr/share/velquist/lang/en.lang usr/share/velquist/service/WebUpdate.xml \
            usr/share/velquist/service/rule.ini usr/share/man/man1/velquist.1.gz \
            usr/share/man/man1/velquist-service.1.gz usr/share/doc/velquist/copyright \
            usr/share/doc/velquist/changelog.gz; do
  grep -q " \./$path$" <<<"$contents" || fail "the package lacks /$path"
done
awk '$2 != "root/root" || $6 !~ /^\.\/(usr\/.*)?$/' <<<"$contents" | grep . && fail "entries outside /usr or not owned by root"

root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
dpkg-deb -x "$deb" "$work/unpacked"

# --- every shared library the programs load comes from a package they depend on ---
for program in velquist velquist-service; do
  while read -r soname; do
    packages=$(dpkg -S "*/$soname" 2>/dev/null |
               awk -v s="/$soname" 'substr($NF, length($NF) - length(s) + 1) == s {sub(/[:,].*/, "", $1); print $1}' |
               sort -u)
    [ -n "$packages" ] || fail "no Debian package holds $soname"
    found=
    for p in $packages; do grep -qxF "$p" <<<"$depends_names" && found=1; done
    [ -n "$found" ] || fail "$program needs $soname ($packages), which Depends lacks: $depends"
  done < <(objdump -p "$work/unpacked/usr/bin/$program" | awk '$1 == "NEEDED" {print $2}')
done

# --- lintian: no error and no warning ---
command -v lintian >/dev/null || fail "lintian is missing (Debian package lintian)"
rc=0
report=$(lintian --fail-on error,warning "$deb" 2>&1) || rc=$?
grep -v '^running with root privileges' <<<"$report" || true
[ "$rc" -eq 0 ] || fail "lintian found errors or warnings"

# --- installed into a scratch root: the programs run and find their data ---
dpkgr=(dpkg "--root=$root" --force-not-root --log=/dev/null)
"${dpkgr[@]}" --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
bin=$root/usr/bin
[ "$("$bin/velquist" --version)" = "velquist $version" ] || fail "velquist --version: $("$bin/velquist" --version)"
languages=$("$bin/velquist" language) || fail "velquist language"
grep -q 'English (en)' <<<"$languages" || fail "the installed catalog texts are not found: $languages"
grep -qF -- "--data TEXT:DIR=$root/usr/share/velquist/service" <<<"$("$bin/velquist-service" --help)" ||
  fail "velquist-service does not default to its installed data: $("$bin/velquist-service" --help)"

# A whole check of the demo machine against the installed service with its installed data.
"$bin/velquist-service" --port 0 --state :memory: >"$work/service.log" 2>&1 &
service_pid=$!
url=
for _ in $(seq 600); do
  url=$(sed -n 's|^velquist-service: serving .* at \(http://[^ ]*\)$|\1|p' "$work/service.log")
  [ -n "$url" ] && break
  kill -0 "$service_pid" 2>/dev/null || fail "the installed service did not start"
  sleep 0.1
done
[ -n "$url" ] || fail "the installed service did not report its address within 60 s"
grep -qF "serving $root/usr/share/velquist/service " "$work/service.log" || fail "the service serves other data"
"$build/tools/demo-machine/velquist-demo-machine" "$work/prefix" >/dev/null
out=$("$bin/velquist" --service "$url" check --machine "$work/prefix" --json) || fail "check: $out"
grep -q '"stable":[1-9]' <<<"$out" || fail "the check found no updates: $out"
grep -qF "\"resultsUrl\":\"${url//\//\\/}results" <<<"$out" || fail "the service gave no results page: $out"

# --- removed again: nothing of it is left ---
"${dpkgr[@]}" -r velquist >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/*')
[ -z "$left" ] || fail "left after removal: $left"
echo "Debian package: ok"
