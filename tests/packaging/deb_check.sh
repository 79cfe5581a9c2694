#!/usr/bin/env bash
# A binary package as scripts/package builds it: quilmb of VERSION and ARCH,
# depending on the C and C++ libraries; its files the programs, their
# compressed manual pages showing the upstream version, the example board's
# configuration, the copyright file, the Debian changelog, lintian's
# overrides and the systemd units in /usr/lib/systemd/system, nothing else and no maintainer script (the units' templates are enabled by
# the sysop, for a board of theirs); the service running the packaged program;
# the programs bound at load time and without the sections Debian's strip
# takes out. scripts/package-check runs it in its roots, where readelf is.
# Usage: deb_check.sh DEB VERSION ARCH
set -euo pipefail
deb=$1 version=$2 arch=$3
fail() {
  echo "FAIL: $deb: $*" >&2
  exit 1
}
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -R "$deb" "$unpacked"

for field in "Package quilmb" "Version $version" "Architecture $arch"; do
  [ "$(dpkg-deb -f "$deb" "${field% *}")" = "${field#* }" ] ||
    fail "${field% *} is $(dpkg-deb -f "$deb" "${field% *}"), not ${field#* }"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6; do
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$library" ||
    fail "Depends lacks $library: $depends"
done
scripts=$(cd "$unpacked/DEBIAN" && ls | grep -vx 'control\|md5sums' || true)
[ -z "$scripts" ] || fail "maintainer scripts: $scripts"

expected=$(printf '%s\n' usr/bin/quilmb usr/bin/quilmb-example-users \
  usr/lib/systemd/system/quilmb@.service usr/lib/systemd/system/quilmb@.timer \
  usr/share/doc/quilmb/changelog.Debian.gz usr/share/doc/quilmb/copyright \
  usr/share/doc/quilmb/examples/QUILMB.CFG usr/share/lintian/overrides/quilmb \
  usr/share/man/man1/quilmb-example-users.1.gz usr/share/man/man1/quilmb.1.gz)
packaged=$(cd "$unpacked" && find . -path ./DEBIAN -prune -o -type f -printf '%P\n' | LC_ALL=C sort)
[ "$packaged" = "$expected" ] || fail "packaged files:"$'\n'"$packaged"
# Each reader takes its whole input: with pipefail, a grep -q that stops
# early would fail the pipe by the writer's SIGPIPE, now and then.
for page in quilmb quilmb-example-users; do
  gzip -dc "$unpacked/usr/share/man/man1/$page.1.gz" | grep -x "\.Os quilmb ${version%-*}" >/dev/null ||
    fail "the manual page $page.1 does not show version ${version%-*}"
done
gzip -dc "$unpacked/usr/share/doc/quilmb/changelog.Debian.gz" | sed -n 1p | grep -qF "($version)" ||
  fail "the changelog's first entry is not of $version"
grep -qx 'ExecStart=/usr/bin/quilmb -q -C %f' "$unpacked/usr/lib/systemd/system/quilmb@.service" ||
  fail "the service does not run /usr/bin/quilmb"

readelf -d "$unpacked/usr/bin/quilmb" | grep 'Shared library: \[libstdc++' >/dev/null ||
  fail "quilmb does not load the shared C++ library"
for program in quilmb quilmb-example-users; do
  readelf -d "$unpacked/usr/bin/$program" | grep 'BIND_NOW\|FLAGS.*NOW' >/dev/null ||
    fail "$program is not bound at load time"
  ! readelf -S "$unpacked/usr/bin/$program" | grep -E ' \.(comment|symtab|note) ' >/dev/null ||
    fail "$program keeps a section Debian's strip takes out"
done
echo "$deb: as it should be"
