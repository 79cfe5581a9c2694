# Sourced by the packaging tests. CTest hands them the build through the
# environment (see cmake/packaging.cmake); they run as cron would, with no
# terminal and nothing typed, and leave nothing behind.
set -euo pipefail

SKIP=77  # the tests' SKIP_RETURN_CODE

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run_program PROGRAM ARGUMENT...: a program of the build, through the
# emulator of a cross build (QUILMB_EMULATOR, its words; none natively).
read -r -a emulator <<<"${QUILMB_EMULATOR:-}"
run_program() {
  "${emulator[@]}" "$@"
}

# run_board QUILMB DIR: runs that program in the board directory; it must end
# with 0 and write both bulletins.
run_board() {
  local status=0
  (cd "$2" && run_program "$1" </dev/null >run.out) || status=$?
  [ "$status" -eq 0 ] || fail "$1 ended with $status: $(tr -d '\r' <"$2/run.out" | tail -n 1)"
  [ -f "$2/STATS.ANS" ] && [ -f "$2/STATS.BBS" ] || fail "$1 did not write both bulletins"
}

# example_board DIR: the example board's configuration and a user file dated
# from today, its bulletins written by the build's quilmb.
example_board() {
  mkdir -p "$1"
  cp "$QUILMB_SOURCE_DIR/examples/board/QUILMB.CFG" "$1/"
  run_program "$QUILMB_MAKE_USERS" "$1/USERS.DAT"
  run_board "$QUILMB_BINARY" "$1"
}

# runs_like_build QUILMB: that program, on the example board, writes the same
# bulletins, byte for byte, as the build's own quilmb.
runs_like_build() {
  example_board "$scratch/board-build"
  mkdir "$scratch/board-other"
  cp "$scratch/board-build/QUILMB.CFG" "$scratch/board-build/USERS.DAT" "$scratch/board-other/"
  run_board "$1" "$scratch/board-other"
  local bulletin
  for bulletin in STATS.ANS STATS.BBS; do
    cmp "$scratch/board-build/$bulletin" "$scratch/board-other/$bulletin" ||
      fail "$1 wrote another $bulletin than the build's quilmb"
  done
}

# files_below DIR: the regular files below DIR, relative, one a line, sorted.
files_below() {
  (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort)
}
