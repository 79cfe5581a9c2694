# Every Linux build counts file offsets and time in 64 bits, as a 64-bit
# build does anyway. A 32-bit one (armhf) would otherwise not open a user file
# past 2 GiB, fail to list a directory on ext4 (the case-insensitive lookup),
# and take every date after 2038 for one before 1970. glibc 2.34 and later
# give both on 32-bit targets; where the C library cannot, configure stops.
add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_DEFINITIONS -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
  #include <sys/types.h>
  #include <ctime>
  static_assert(sizeof(off_t) >= 8, "off_t");
  static_assert(sizeof(std::time_t) >= 8, "time_t");
  int main() {}
]] QUILMB_WIDE_TIME_AND_OFFSETS)
unset(CMAKE_REQUIRED_DEFINITIONS)
unset(CMAKE_REQUIRED_QUIET)
if(NOT QUILMB_WIDE_TIME_AND_OFFSETS)
  message(FATAL_ERROR
    "off_t or time_t is 32 bits on this target even with _FILE_OFFSET_BITS=64 and "
    "_TIME_BITS=64: quilmb would fail on user files past 2 GiB and on dates after 2038. "
    "It needs a C library with 64-bit time on 32-bit targets (glibc 2.34 or later).")
endif()
