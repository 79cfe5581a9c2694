#!/usr/bin/env bash
# cpack makes quilmb_VERSION_ARCH.deb with the program, its compressed manual
# page showing this version, the copyright file and the changelog; extracted
# (not installed: the tests leave the system alone) it runs the example board,
# and lintian, where present, finds no error in it.
. "$(dirname "$0")/helpers.sh"

"$QUILMB_CPACK" --config "$QUILMB_BUILD_DIR/CPackConfig.cmake" -B "$scratch/out" \
  >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$scratch/out/quilmb_${QUILMB_VERSION}_${QUILMB_DEBIAN_ARCHITECTURE:-$(dpkg --print-architecture)}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/out")"

[ "$(dpkg-deb -f "$deb" Package)" = quilmb ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$QUILMB_VERSION" ] || fail "package version"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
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
for library in $(LD_TRACE_LOADED_OBJECTS=1 run_program "$root/usr/bin/quilmb" | grep -o '/[^ ]*'); do
  owner=$(owner_of "$library")
  [ -n "$owner" ] || fail "no package owns $library"
  grep -qw -- "$owner" <<<"$depends" || fail "$library ($owner) is not in Depends: $depends"
done

expected=$(printf '%s\n' usr/bin/quilmb usr/share/doc/quilmb/changelog.gz \
  usr/share/doc/quilmb/copyright usr/share/man/man1/quilmb.1.gz)
packaged=$(files_below "$root")
[ "$packaged" = "$expected" ] || fail "packaged files:"$'\n'"$packaged"
gzip -dc "$root/usr/share/man/man1/quilmb.1.gz" | grep -qx "\.Os quilmb $QUILMB_VERSION" ||
  fail "the packaged manual page does not show version $QUILMB_VERSION"

runs_like_build "$root/usr/bin/quilmb"

if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" 2>/dev/null || fail "lintian finds errors in $(basename "$deb")"
else
  echo "lintian is not installed: the package was not linted"
fi
