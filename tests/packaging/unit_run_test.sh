#!/usr/bin/env bash
# The service's ExecStart line, debian/quilmb@.service's, run by hand the
# way the unit runs it: as root with only the unit's capabilities and no new
# privileges, on a board inside a 0700 home of the board's user. It
# writes both bulletins as the board's user, and nothing on standard output.
# The board's user is one made for the test (nobody's files may be anyone's,
# and root's run refuses to become nobody), removed at the end.
. "$(dirname "$0")/helpers.sh"
[ "$(id -u)" -eq 0 ] || { echo "not root: the unit's line was not run"; exit $SKIP; }
command -v useradd >/dev/null || { echo "no useradd: the unit's line was not run"; exit $SKIP; }
run_program "$QUILMB_BINARY" --help | grep -q -- '--directory' ||
  { echo "this quilmb has no --directory: the unit's line was not run"; exit $SKIP; }
root=$scratch/root
DESTDIR=$root "$QUILMB_CMAKE" --install "$QUILMB_BUILD_DIR" --prefix /usr >/dev/null
unit=$QUILMB_SOURCE_DIR/debian/quilmb@.service
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
capabilities=$(sed -n 's/^CapabilityBoundingSet=//p' "$unit")
[ -n "$exec_start" ] && [ -n "$capabilities" ] || fail "no ExecStart or capabilities in the unit"

board_user=quilmb-unit-$$
useradd --system --user-group --no-create-home --shell /usr/sbin/nologin "$board_user"
trap 'userdel "$board_user"; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
home=$scratch/home
board=$home/board
mkdir -p "$board"
cp "$QUILMB_SOURCE_DIR/examples/board/QUILMB.CFG" "$board/"
run_program "$QUILMB_MAKE_USERS" "$board/USERS.DAT"
chown -R "$board_user": "$home"
chmod 700 "$home"

# %f is the board's path; the program is the one installed in the root.
line=${exec_start//%f/$board}
line=${line/#\/usr\/bin\//$root/usr/bin/}
bounding=$(tr 'A-Z ' 'a-z\n' <<<"$capabilities" | sed 's/^cap_/+/' | paste -sd,)
status=0
setpriv --bounding-set=-all,"$bounding" --inh-caps=-all --no-new-privs \
  "${emulator[@]}" $line </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 0 ] || fail "the unit's line ended with $status: $(cat "$scratch/err")"
[ ! -s "$scratch/out" ] || fail "the unit's line wrote on standard output: $(cat -v "$scratch/out")"
for bulletin in STATS.ANS STATS.BBS; do
  [ "$(stat -c %U "$board/$bulletin" 2>/dev/null)" = "$board_user" ] ||
    fail "$bulletin is not the board user's new bulletin"
done
