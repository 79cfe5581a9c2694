#!/usr/bin/env bash
# cpack makes quilmb_VERSION-REVISION_ARCH.deb with the program and the
# example board's generator, their compressed manual pages showing this
# version, the example board's configuration, the copyright file and the
# changelog; installed by dpkg into a root of its own (the tests leave the
# system alone) it runs the example board, made from the package alone, and
# lintian, where present, finds nothing in it, informational tags included.
. "$(dirname "$0")/helpers.sh"

"$QUILMB_CPACK" --config "$QUILMB_BUILD_DIR/CPackConfig.cmake" -B "$scratch/out" \
  >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$scratch/out/quilmb_${QUILMB_DEBIAN_VERSION}_${QUILMB_DEBIAN_ARCHITECTURE:-$(dpkg --print-architecture)}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/out")"

[ "$(dpkg-deb -f "$deb" Package)" = quilmb ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$QUILMB_DEBIAN_VERSION" ] || fail "package version"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "quilmb developers <quilmb-devel@lists.quilmb.org>" ] ||
  fail "package maintainer: $(dpkg-deb -f "$deb" Maintainer)"
# dpkg's own install, into a root with a database of its own; the libraries
# it depends on are the system's, so their check is forced, and so is the
# architecture of a cross build's package, which that database does not know.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-architecture --force-script-chrootless \
  --log=/dev/null -i "$deb" \
  >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i failed"; }
# owner_of FILE: the package that installed FILE, by any of its names: as the
# loader names it, with or without /usr in front (the merged /usr of Debian
# 12 and later, where /lib64 is a link to /usr/lib64), and the file the links
# lead to. dpkg -S also names the package that diverts a name (Debian 13's
# libc6 diverts /lib64/ld-linux-x86-64.so.2 for the merge): a line of its
# own, "diversion by PACKAGE from: FILE", which says nothing of the owner.
owner_of() {
  local name
  for name in "$1" "${1#/usr}" "/usr$1" "$(readlink -f "$1")"; do
    dpkg -S "$name" 2>/dev/null | grep -v '^diversion by ' | sed -n '1s/[:,].*//p' | grep . && return
  done
  return 0
}

# Every shared library the program loads must come from a package it depends
# on, or a system lacking one would take the package. Its loader lists them,
# as for ldd, and also under the emulator of a cross build.
depends=$(dpkg-deb -f "$deb" Depends)
for library in $(for program in quilmb quilmb-example-users; do
  LD_TRACE_LOADED_OBJECTS=1 run_program "$root/usr/bin/$program"; done | grep -o '/[^ ]*' | sort -u); do
  owner=$(owner_of "$library")
  [ -n "$owner" ] || fail "no package owns $library"
  grep -qw -- "$owner" <<<"$depends" || fail "$library ($owner) is not in Depends: $depends"
done

expected=$(printf '%s\n' usr/bin/quilmb usr/bin/quilmb-example-users \
  usr/lib/systemd/system/quilmb@.service usr/lib/systemd/system/quilmb@.timer \
  usr/share/doc/quilmb/changelog.Debian.gz usr/share/doc/quilmb/copyright \
  usr/share/doc/quilmb/examples/QUILMB.CFG usr/share/lintian/overrides/quilmb \
  usr/share/man/man1/quilmb-example-users.1.gz usr/share/man/man1/quilmb.1.gz)
packaged=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./\(.*[^/]\)$|\1|p' | LC_ALL=C sort)
[ "$packaged" = "$expected" ] || fail "packaged files:"$'\n'"$packaged"
# Each reader takes its whole input: with pipefail, a grep -q or head that
# stops early would fail the pipe by the writer's SIGPIPE, now and then.
for page in quilmb quilmb-example-users; do
  gzip -dc "$root/usr/share/man/man1/$page.1.gz" | grep -x "\.Os quilmb $QUILMB_VERSION" >/dev/null ||
    fail "the packaged manual page $page.1 does not show version $QUILMB_VERSION"
done
gzip -dc "$root/usr/share/doc/quilmb/changelog.Debian.gz" | sed -n 1p | grep -qF "($QUILMB_DEBIAN_VERSION)" ||
  fail "the changelog's first entry is not of $QUILMB_DEBIAN_VERSION"
# Linked as Debian links, hardened as dpkg-buildflags asks: the C++ library
# shared, bound at load time, and no section that Debian's strip takes out.
readelf -d "$root/usr/bin/quilmb" | grep 'Shared library: \[libstdc++' >/dev/null ||
  fail "quilmb does not load the shared C++ library"
for program in quilmb quilmb-example-users; do
  readelf -d "$root/usr/bin/$program" | grep 'BIND_NOW\|FLAGS.*NOW' >/dev/null ||
    fail "$program is not bound at load time"
  ! readelf -S "$root/usr/bin/$program" | grep -E ' \.(comment|symtab|note) ' >/dev/null ||
    fail "$program keeps a section Debian's strip takes out"
done

grep -qx 'ExecStart=/usr/bin/quilmb -q -C %f' "$root/usr/lib/systemd/system/quilmb@.service" ||
  fail "the packaged service does not run /usr/bin/quilmb"

runs_like_build "$root/usr/bin/quilmb"

# The example of the generator's manual page, from the package alone.
board=$scratch/example-board
mkdir "$board"
cp "$root/usr/share/doc/quilmb/examples/QUILMB.CFG" "$board/"
run_program "$root/usr/bin/quilmb-example-users" "$board/USERS.DAT"
run_board "$root/usr/bin/quilmb" "$board"
cmp "$board/STATS.BBS" "$scratch/board-build/STATS.BBS" ||
  fail "the package's example board differs from the build's"
run_program "$root/usr/bin/quilmb-example-users" --help | head -n 1 |
  grep -qx 'Usage: quilmb-example-users \[--records=N\] FILE' ||
  fail "quilmb-example-users --help does not name itself"

if command -v lintian >/dev/null; then
  # Its overrides aside (packaging/lintian-overrides), no tag of any level.
  tags=$(lintian -I --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' ||
    true)
  [ -z "$tags" ] || fail "lintian -I on $(basename "$deb"):"$'\n'"$tags"
else
  echo "lintian is not installed: the package was not linted"
fi
