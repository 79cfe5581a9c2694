# Sourced by the scripts that build: configure DIR [CMAKE ARGUMENTS...] runs
# CMake's configure step for build directory DIR from the source tree, quietly.
# A new build directory gets Ninja; one made by hand keeps its generator.
configure() {
  local dir=$1 generator=(-G Ninja)
  shift
  [ -f "$dir/CMakeCache.txt" ] && generator=()
  cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
}
