#!/usr/bin/env bash
# The example board, made from the example configuration by the example
# board's generator, gets the bulletins of tests/data/example-board, byte for
# byte: its users' dates are counted back from today, so its chart is the
# same on any day. CTest runs it on the build's programs; the package's
# autopkgtest on the installed ones, named by QUILMB_BINARY, QUILMB_MAKE_USERS
# and QUILMB_EXAMPLE_CONFIG.
. "$(dirname "$0")/helpers.sh"
config=${QUILMB_EXAMPLE_CONFIG:-$QUILMB_SOURCE_DIR/examples/board/QUILMB.CFG}
expected=$QUILMB_SOURCE_DIR/tests/data/example-board
board=$scratch/board
mkdir "$board"
cp "$config" "$board/"
run_program "$QUILMB_MAKE_USERS" "$board/USERS.DAT"
run_board "$QUILMB_BINARY" "$board"
for bulletin in STATS.ANS STATS.BBS; do
  cmp "$expected/$bulletin" "$board/$bulletin" ||
    fail "$QUILMB_BINARY wrote another $bulletin than $expected/$bulletin"
done
