#!/usr/bin/env bash
# cpack makes quilmb-VERSION-win64.zip holding one folder of that name, and in
# it quilmb.exe, README.txt, the manual quilmb.txt and the licence, the texts with CR LF line ends; the
# program imports no DLL beyond Windows' own, and the one in the zip runs
# under wine and points to the manual it came with.
set -euo pipefail
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$QUILMB_CPACK" --config "$QUILMB_BUILD_DIR/CPackConfig.cmake" -B "$scratch/out" \
  >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack failed"; }
zip=$scratch/out/quilmb-$QUILMB_VERSION-win64.zip
[ -f "$zip" ] || fail "no $(basename "$zip"); cpack made: $(ls "$scratch/out")"

mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && "$QUILMB_CMAKE" -E tar xf "$zip")
folder=quilmb-$QUILMB_VERSION-win64
packaged=$(cd "$scratch/unpacked" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$packaged" = "$folder/LICENSE.txt $folder/README.txt $folder/quilmb.exe $folder/quilmb.txt " ] ||
  fail "packaged files: $packaged"
mv "$scratch/unpacked/$folder" "$scratch/root"
for text in README.txt LICENSE.txt quilmb.txt; do
  # Every line ended by CR LF: no LF without its CR, no CR without its LF.
  [ "$(tr -cd '\n' <"$scratch/root/$text" | wc -c)" -gt 0 ] || fail "$text is empty"
  [ "$(grep -c $'\r$' "$scratch/root/$text")" -eq "$(tr -cd '\n' <"$scratch/root/$text" | wc -c)" ] ||
    fail "$text has a line without CR LF"
  [ "$(tr -cd '\r' <"$scratch/root/$text" | wc -c)" -eq "$(tr -cd '\n' <"$scratch/root/$text" | wc -c)" ] ||
    fail "$text has a CR without its LF"
done
grep -q "quilmb $QUILMB_VERSION for 64-bit Windows" "$scratch/root/README.txt" ||
  fail "README.txt does not show version $QUILMB_VERSION"
bash "$(dirname "$0")/manual_text_check.sh" "$scratch/root" "$QUILMB_BUILD_DIR/quilmb.1"
grep -qF "quilmb $QUILMB_VERSION" "$scratch/root/quilmb.txt" ||
  fail "quilmb.txt does not show version $QUILMB_VERSION"

# Windows' own DLLs only: no C++, GCC or thread library of MinGW's.
for program in "$QUILMB_BUILD_DIR/quilmb.exe" "$scratch/root/quilmb.exe"; do
  imports=$("$QUILMB_OBJDUMP" -p "$program" | sed -n 's/^\s*DLL Name: //p' | sort | tr '\n' ' ')
  [ "$imports" = "ADVAPI32.dll KERNEL32.dll msvcrt.dll ntdll.dll " ] || fail "$program imports: $imports"
done

# The zip's program, stripped, still runs: a board without QUILMB.CFG.
mkdir "$scratch/board"
status=0
(cd "$scratch/board" && $QUILMB_WINE "$scratch/root/quilmb.exe" </dev/null >run.out) || status=$?
[ "$status" -eq 53 ] || fail "the zip's quilmb.exe ended with $status"
grep -q "^File not found in module QUILMB10 at address 0101:0000"$'\r$' "$scratch/board/run.out" ||
  fail "the zip's quilmb.exe wrote: $(cat "$scratch/board/run.out")"
# Its help names the manual beside it in the zip.
$QUILMB_WINE "$scratch/root/quilmb.exe" --help </dev/null >"$scratch/help.out"
grep -qF "quilmb.txt" "$scratch/help.out" || fail "quilmb.exe --help does not name quilmb.txt"
