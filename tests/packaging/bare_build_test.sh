#!/usr/bin/env bash
# On a machine without the tests' packages (here hidden from CMake: GoogleTest
# not looked for, pkg-config finding nothing) the default configure says in
# one line which Debian packages the tests need, goes on, and the build makes
# a quilmb that runs the example board; asking for the tests fails instead.
# Without pkg-config the line still names libvterm-dev when it is missing.
# A cross build needs its target's GoogleTest and faketime, and no libvterm.
. "$(dirname "$0")/helpers.sh"
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -G "$QUILMB_GENERATOR")
export PKG_CONFIG_LIBDIR="" PKG_CONFIG_PATH=""
needs='the tests need the Debian packages libgtest-dev libvterm-dev pkg-config faketime; missing: libgtest-dev libvterm-dev'
if [ -n "${QUILMB_TOOLCHAIN:-}" ]; then
  # A cross build needs its target's packages.
  hidden+=(--toolchain "$QUILMB_TOOLCHAIN")
  arch=$QUILMB_DEBIAN_ARCHITECTURE
  needs="the tests need the Debian packages libgtest-dev:$arch libfaketime:$arch qemu-user-static; missing: libgtest-dev:$arch"
else
  hidden+=(-DCMAKE_CXX_COMPILER="$QUILMB_CXX_COMPILER" -DCMAKE_C_COMPILER="$QUILMB_C_COMPILER")
fi

bare=$scratch/bare
"$QUILMB_CMAKE" -S "$QUILMB_SOURCE_DIR" -B "$bare" "${hidden[@]}" >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; fail "the configure step failed without the tests' packages"; }
grep -qxF -- "-- Tests not built: $needs" "$scratch/configure.log" ||
  { cat "$scratch/configure.log"; fail "the configure step did not name the missing packages"; }
"$QUILMB_CMAKE" --build "$bare" >"$scratch/build.log" 2>&1 ||
  { tail -n 30 "$scratch/build.log"; fail "the build failed without the tests' packages"; }
[ ! -e "$bare/tests" ] || fail "tests were configured without their packages"
QUILMB_MAKE_USERS=$bare/make-example-users
runs_like_build "$bare/quilmb"

status=0
"$QUILMB_CMAKE" -S "$QUILMB_SOURCE_DIR" -B "$scratch/asked" "${hidden[@]}" -DBUILD_TESTING=ON \
  >"$scratch/asked.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "-DBUILD_TESTING=ON configured without the tests' packages"
tr -s ' \n' ' ' <"$scratch/asked.log" | grep -F -- "BUILD_TESTING is ON, but $needs" >/dev/null ||
  { cat "$scratch/asked.log"; fail "-DBUILD_TESTING=ON did not name the missing packages"; }

# Without pkg-config, libvterm-dev is looked for by its header and named in
# the same line (here hidden: the system's headers ignored). A cross build
# needs neither: its whole-run tests are the native build's.
if [ -z "${QUILMB_TOOLCHAIN:-}" ]; then
  "$QUILMB_CMAKE" -S "$QUILMB_SOURCE_DIR" -B "$scratch/no-pkg-config" "${hidden[@]}" \
    -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_IGNORE_PATH=/usr/include \
    >"$scratch/no-pkg-config.log" 2>&1 ||
    { cat "$scratch/no-pkg-config.log"; fail "the configure step failed without pkg-config"; }
  grep -qxF -- "-- Tests not built: $needs pkg-config" \
    "$scratch/no-pkg-config.log" ||
    { cat "$scratch/no-pkg-config.log"; fail "without pkg-config, the configure step did not name every missing package"; }
fi
