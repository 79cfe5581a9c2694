#!/usr/bin/env bash
# cmake --install into a temporary prefix gives the program and the example
# board's generator, their manual pages showing this version and naming the
# files where this install put them, the example board's configuration and
# the copyright file, nothing else (the systemd units are the package's:
# debian/), and the installed program runs the example board.
. "$(dirname "$0")/helpers.sh"
prefix=$scratch/prefix

"$QUILMB_CMAKE" --install "$QUILMB_BUILD_DIR" --prefix "$prefix" >/dev/null

expected=$(printf '%s\n' bin/quilmb bin/quilmb-example-users share/doc/quilmb/copyright \
  share/doc/quilmb/examples/QUILMB.CFG share/man/man1/quilmb-example-users.1 \
  share/man/man1/quilmb.1)
installed=$(files_below "$prefix")
[ "$installed" = "$expected" ] || fail "installed files:"$'\n'"$installed"
[ -x "$prefix/bin/quilmb" ] || fail "bin/quilmb is not executable"
for page in quilmb quilmb-example-users; do
  grep -qx "\.Os quilmb $QUILMB_VERSION" "$prefix/share/man/man1/$page.1" ||
    fail "the manual page $page.1 does not show version $QUILMB_VERSION"
done
# The examples a sysop copies name this install's program and configuration.
page=$prefix/share/man/man1/quilmb.1
grep -qF "30 4 * * * $prefix/bin/quilmb -q -C /srv/bbs --log=quilmb.log" "$page" ||
  fail "quilmb.1's nightly line does not name $prefix/bin/quilmb"
grep -qF "cp $prefix/share/doc/quilmb/examples/QUILMB.CFG " "$page" ||
  fail "quilmb.1 does not copy the configuration from $prefix/share/doc/quilmb"
grep -qF "cp $prefix/share/doc/quilmb/examples/QUILMB.CFG ." "$prefix/share/man/man1/quilmb-example-users.1" ||
  fail "quilmb-example-users.1 does not copy the configuration from $prefix/share/doc/quilmb"
! grep -E '(/usr/local|@)[A-Za-z_]*(bin|BINDIR|DOCDIR)' "$page" ||
  fail "quilmb.1 names another install's paths"

runs_like_build "$prefix/bin/quilmb"
