#!/usr/bin/env bash
# cmake --install into a temporary prefix gives the program, its systemd
# units, its manual page showing this version and the copyright file, nothing
# else, and the installed program runs the example board.
. "$(dirname "$0")/helpers.sh"
prefix=$scratch/prefix

"$QUILMB_CMAKE" --install "$QUILMB_BUILD_DIR" --prefix "$prefix" >/dev/null

expected=$'bin/quilmb\nlib/systemd/system/quilmb@.service\nlib/systemd/system/quilmb@.timer\nshare/doc/quilmb/copyright\nshare/man/man1/quilmb.1'
installed=$(files_below "$prefix")
[ "$installed" = "$expected" ] || fail "installed files:"$'\n'"$installed"
[ -x "$prefix/bin/quilmb" ] || fail "bin/quilmb is not executable"
grep -qx "\.Os quilmb $QUILMB_VERSION" "$prefix/share/man/man1/quilmb.1" ||
  fail "the manual page does not show version $QUILMB_VERSION"

runs_like_build "$prefix/bin/quilmb"
