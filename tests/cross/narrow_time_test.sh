#!/usr/bin/env bash
# On a 32-bit target whose C library gives no 64-bit time_t (here simulated
# by a header that takes _TIME_BITS away again), the configure step stops and
# says why, rather than build a quilmb that takes dates after 2038 for dates
# before 1970.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
"$QUILMB_CMAKE" -S "$QUILMB_SOURCE_DIR" -B "$scratch/build" --toolchain "$QUILMB_TOOLCHAIN" \
  -DBUILD_TESTING=OFF -DCMAKE_CXX_FLAGS="-include $QUILMB_NARROW_TIME" \
  >"$scratch/configure.log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
  cat "$scratch/configure.log"
  echo "FAIL: configured with a 32-bit time_t" >&2
  exit 1
fi
tr -s ' \n' ' ' <"$scratch/configure.log" |
  grep -qF "off_t or time_t is 32 bits on this target even with _FILE_OFFSET_BITS=64 and _TIME_BITS=64" ||
  { cat "$scratch/configure.log"; echo "FAIL: the configure step did not say why it stopped" >&2; exit 1; }
