#!/usr/bin/env bash
# scripts/preview draws the example board's bulletins as an 80-column screen of
# the 8x16 font, one row per line, and the README's pictures in docs/ are what
# it draws of them now.
. "$(dirname "$0")/helpers.sh"
if ! command -v ansilove >/dev/null; then
  echo "ansilove is not installed (apt-get install ansilove)"
  exit "$SKIP"
fi

readonly columns=80 lines=22 cell_width=8 cell_height=16

# png_size FILE: "WIDTH HEIGHT" from the PNG header.
png_size() {
  local -a bytes
  read -r -d '' -a bytes < <(od -An -tu1 -N24 "$1") || true
  [ "${bytes[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || fail "$1 is not a PNG file"
  echo "$(((bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19]))" \
    "$(((bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23]))"
}

board=$scratch/board
example_board "$board"
for kind in ANS BBS; do
  picture=$scratch/$kind.png
  "$QUILMB_SOURCE_DIR/scripts/preview" "$board/STATS.$kind" "$picture"
  size=$(png_size "$picture")
  [ "$size" = "$((columns * cell_width)) $((lines * cell_height))" ] ||
    fail "STATS.$kind drawn $size pixels wide and high"
  committed=$QUILMB_SOURCE_DIR/docs/example-${kind,,}.png
  cmp -s "$picture" "$committed" ||
    fail "$committed is not the example board's bulletin; redraw it (see the README)"
done
