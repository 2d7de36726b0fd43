#!/usr/bin/env bash
# The Debian packages velquist and velquist-service: what they declare and hold, how their
# programs are hardened, lintian at its most pedantic, and installs into a scratch root whose
# programs run from there, find their data there and are removed again, each package alone.
#
#   deb_test.sh DEB_DIR BUILD_DIR WORK_DIR VERSION
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 DEB_DIR BUILD_DIR WORK_DIR VERSION" >&2; exit 2; }
debs=$(realpath "$1") build=$(realpath "$2") work=$3 version=$4
fail() { echo "FAIL: $*" >&2; [ -f "$work/service.log" ] && cat "$work/service.log" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/home" "$work/config"
work=$(realpath "$work")
# Nothing of the user's own: settings, state, dpkg and lintian configuration.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
unset VELQUIST_RESOURCES WINEPREFIX
service_pid=
trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null; true' EXIT

arch=$(dpkg --print-architecture)
declare -A deb
for p in velquist velquist-service; do
  deb[$p]=$debs/${p}_${version}_$arch.deb
  [ -f "${deb[$p]}" ] || fail "no package ${deb[$p]}"
done

# --- the control data ---
field() { dpkg-deb --field "${deb[$1]}" "$2"; }
# The package names in a package's Depends, one a line (alternatives too).
depends_names() { tr ',|' '\n\n' <<<"$(field "$1" Depends)" | awk 'NF {print $1}'; }
for p in velquist velquist-service; do
  dpkg-deb --info "${deb[$p]}" >/dev/null || fail "dpkg-deb cannot read $p"
  [ "$(field "$p" Package)" = "$p" ] || fail "package name $(field "$p" Package), not $p"
  [ "$(field "$p" Version)" = "$version" ] || fail "$p: version $(field "$p" Version), not $version"
  [ "$(field "$p" Architecture)" = "$arch" ] || fail "$p: architecture $(field "$p" Architecture)"
  [[ $(field "$p" Homepage) == https://* ]] || fail "$p: no Homepage"
done
# The client talks to a service, it does not serve one.
if depends_names velquist | grep -E '^(libcpp-httplib|libsqlite3)'; then
  fail "velquist depends on the service's libraries: $(field velquist Depends)"
fi
[ "$(field velquist Suggests)" = velquist-service ] || fail "velquist does not suggest the service"

# --- the contents: each file in one package, under /usr only, owned by root ---
declare -A expected=(
  [velquist]="usr/bin/velquist usr/share/velquist/data/Velquist.xml usr/share/velquist/lang/en.lang
              usr/share/man/man1/velquist.1.gz usr/share/doc/velquist/copyright usr/share/doc/velquist/changelog.gz"
  [velquist-service]="usr/bin/velquist-service usr/share/velquist-service/WebUpdate.xml
              usr/share/velquist-service/rule.ini usr/share/man/man1/velquist-service.1.gz
              usr/share/doc/velquist-service/copyright usr/share/doc/velquist-service/changelog.gz")
for p in velquist velquist-service; do
  contents=$(dpkg-deb --contents "${deb[$p]}")
  for path in ${expected[$p]}; do
    grep -q " \./$path$" <<<"$contents" || fail "$p lacks /$path"
  done
  awk '$2 != "root/root" || $6 !~ /^\.\/(usr\/.*)?$/' <<<"$contents" | grep . && fail "$p: entries outside /usr or not owned by root"
  awk '$1 !~ /^d/ {print $6}' <<<"$contents" | sort >"$work/$p.files"
  dpkg-deb -x "${deb[$p]}" "$work/unpacked-$p"
done
both=$(comm -12 "$work/velquist.files" "$work/velquist-service.files")
[ -z "$both" ] || fail "files in both packages: $both"
grep -q velquist-service "$work/velquist.files" && fail "the client package holds the service's files"
grep -q 'bin/velquist$' "$work/velquist-service.files" && fail "the service package holds the client"
# Every license the copyright file names has its text, and the project's is the GPL 3 or later.
copyright=$work/unpacked-velquist/usr/share/doc/velquist/copyright
head -1 "$copyright" | grep -qF 'copyright-format/1.0' || fail "the copyright file is not machine-readable"
awk '/^Files: \*$/ {f=1; next} f && /^License:/ {print $2; exit}' "$copyright" | grep -qx 'GPL-3+' ||
  fail "the project's files are not under GPL-3+"

# --- the programs: hardened as Debian's own, linking what their package depends on ---
for p in velquist velquist-service; do
  program=$work/unpacked-$p/usr/bin/$p
  readelf -hW "$program" | grep -q 'Type: *DYN' || fail "$p is not position-independent"
  readelf -dW "$program" | grep -q 'FLAGS_1.*PIE' || fail "$p is not a PIE"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "$p has no read-only relocations"
  readelf -dW "$program" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$p does not bind now"
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$p has no stack protector"
  grep -Eq '__[a-z]+_chk(@| |$)' <<<"$symbols" || fail "$p has no fortified functions"
  while read -r soname; do
    owners=$(dpkg -S "*/$soname" 2>/dev/null |
             awk -v s="/$soname" 'substr($NF, length($NF) - length(s) + 1) == s {sub(/[:,].*/, "", $1); print $1}' |
             sort -u)
    [ -n "$owners" ] || fail "no Debian package holds $soname"
    found=
    for owner in $owners; do depends_names "$p" | grep -qxF "$owner" && found=1; done
    [ -n "$found" ] || fail "$p needs $soname ($owners), which Depends lacks: $(field "$p" Depends)"
  done < <(objdump -p "$program" | awk '$1 == "NEEDED" {print $2}')
done
objdump -p "$work/unpacked-velquist/usr/bin/velquist" | grep -E 'NEEDED.*(httplib|sqlite)' &&
  fail "velquist links the service's libraries"

# --- lintian at its most pedantic: no tag at all, and none overridden ---
command -v lintian >/dev/null || fail "lintian is missing (Debian package lintian)"
rc=0
report=$(lintian --pedantic --display-info --show-overrides --fail-on error,warning,info,pedantic \
                 "${deb[velquist]}" "${deb[velquist-service]}" 2>&1) || rc=$?
report=$(grep -v '^running with root privileges' <<<"$report" || true)
[ -z "$report" ] || echo "$report"
[ "$rc" -eq 0 ] && [ -z "$report" ] || fail "lintian: tags or overrides"

# --- installed into a scratch root, one package after the other ---
root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info" "$root/etc"
touch "$root/var/lib/dpkg/status"
# Maintainer scripts run outside the root, which holds no shell, and find it in DPKG_ROOT.
dpkgr=(dpkg "--root=$root" --force-not-root --force-script-chrootless --log=/dev/null)
dpkg_in_root() { "${dpkgr[@]}" "$@" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg $*"; }; }
left_in_root() { (cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/*' -not -path './etc' \
                    -not -path './etc/*' -not -path './home' -not -path './home/*'); }
bin=$root/usr/bin

dpkg_in_root --force-depends -i "${deb[velquist]}"
[ "$("$bin/velquist" --version)" = "velquist $version" ] || fail "velquist --version: $("$bin/velquist" --version)"
languages=$("$bin/velquist" language) || fail "velquist language"
grep -q 'English (en)' <<<"$languages" || fail "the installed catalog texts are not found: $languages"
dpkg_in_root --force-depends -i "${deb[velquist-service]}"
grep -qF -- "--data TEXT:DIR=$root/usr/share/velquist-service" <<<"$("$bin/velquist-service" --help)" ||
  fail "velquist-service does not default to its installed data: $("$bin/velquist-service" --help)"

# A whole check of the demo machine against the installed service with its installed data, by
# a user of the root whose first check writes the log-on start entry into the home there.
"$bin/velquist-service" --port 0 --state :memory: >"$work/service.log" 2>&1 &
service_pid=$!
url=
for _ in $(seq 50); do
  url=$(sed -n 's|^velquist-service: serving .* at \(http://[^ ]*\)$|\1|p' "$work/service.log")
  [ -n "$url" ] && break
  kill -0 "$service_pid" 2>/dev/null || fail "the installed service did not start"
  sleep 0.1
done
[ -n "$url" ] || fail "the installed service did not report its address"
grep -qF "serving $root/usr/share/velquist-service " "$work/service.log" || fail "the service serves other data"
"$build/tools/demo-machine/velquist-demo-machine" "$work/prefix" >/dev/null
out=$(HOME=$root/home/alice XDG_CONFIG_HOME='' "$bin/velquist" --service "$url" check --machine "$work/prefix" --json) ||
  fail "check: $out"
grep -q '"stable":[1-9]' <<<"$out" || fail "the check found no updates: $out"
grep -qF "\"resultsUrl\":\"${url//\//\\/}results" <<<"$out" || fail "the service gave no results page: $out"
kill "$service_pid" && wait "$service_pid" 2>/dev/null || true
service_pid=

# The service goes, the client stays and runs.
dpkg_in_root --purge velquist-service
[ ! -e "$bin/velquist-service" ] && [ ! -e "$root/usr/share/velquist-service" ] || fail "the service is left: $(left_in_root)"
"$bin/velquist" --version >/dev/null || fail "velquist does not run without the service"

# --- purged: the log-on start entries that are the package's go, users' own files stay ---
# alice's entry is the one the installed program wrote (as /usr/bin/velquist); bob changed his;
# carol's starts a build tree's velquist; dave's is a link to a file of his own; erin's below.
entry() { echo "$root/home/$1/.config/autostart/Vel Quist.desktop"; }
written=$(entry alice)
[ -f "$written" ] || fail "the first check wrote no log-on start entry"
grep -qxF "Exec=\"$bin/velquist\" \"-autorun\"" "$written" || fail "unexpected entry: $(cat "$written")"
# As the program writes it when it runs from /usr/bin.
sed -i "s|$bin/velquist|/usr/bin/velquist|g" "$written"
for user in bob carol dave erin; do mkdir -p "$(dirname "$(entry $user)")"; done
{ cat "$written"; echo 'X-GNOME-Autostart-Delay=30'; } >"$(entry bob)"
sed 's|^Exec="/usr/bin/velquist"|Exec="/home/carol/src/velquist/build/linux/app/cli/velquist"|' "$written" >"$(entry carol)"
cp "$written" "$root/home/dave/mine.desktop"
ln -s ../../mine.desktop "$(entry dave)"
# erin's is the program's too, turned off, with the lines that mark it as the program's own.
{ sed 's/^X-GNOME-Autostart-enabled=true$/X-GNOME-Autostart-enabled=false/' "$written"
  grep -q '^TryExec=' "$written" || echo 'TryExec=/usr/bin/velquist'
  grep -q '^X-Velquist-Autostart=' "$written" || echo 'X-Velquist-Autostart=true'; } >"$(entry erin)"
for user in alice bob carol dave erin; do echo "$user:x:1000:1000::/home/$user:/bin/sh"; done >"$root/etc/passwd"
echo 'nobody:x:65534:65534::/nonexistent:/usr/sbin/nologin' >>"$root/etc/passwd"

dpkg_in_root -r velquist
[ -e "$(entry alice)" ] || fail "the entry went with a removal (only a purge takes it)"
dpkg_in_root --purge velquist
for user in alice erin; do [ ! -e "$(entry $user)" ] || fail "$user's entry, the package's own, is left after the purge"; done
for user in bob carol dave; do [ -e "$(entry $user)" ] || fail "$user's own entry was removed"; done
[ -f "$root/home/dave/mine.desktop" ] || fail "the file dave's link points at was removed"
[ -z "$(left_in_root)" ] || fail "left after removal: $(left_in_root)"
echo "Debian packages: ok"
