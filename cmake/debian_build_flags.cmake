# The hardening of Debian's own packages, as dpkg-buildflags gives it for the
# build's architecture with every hardening feature on: fortified functions,
# the strong stack protector, format checks, a read-only relocation table and
# binding at load time (bindnow); GCC makes position-independent executables
# by default. The programs the tests run are the ones packaged, so every Linux
# build takes them where dpkg-buildflags (package dpkg-dev) is there; the
# bare build, with cmake and g++ alone, goes without, and so do the sanitizer
# and fuzzing builds (cmake/checks.cmake), which check and ship nothing.
# Optimisation and debug information stay the build type's, and the file
# prefix maps cmake/reproducible.cmake's. The package's build (debian/rules)
# has them already: dh hands dpkg-buildflags' flags of the package's
# architecture to CMake in CFLAGS, CXXFLAGS and LDFLAGS, and nothing is added.
find_program(QUILMB_DPKG_BUILDFLAGS dpkg-buildflags)
if(QUILMB_DPKG_BUILDFLAGS AND NOT quilmb_sanitizers AND NOT DEFINED ENV{CXXFLAGS})
  set(ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all)
  if(CMAKE_CROSSCOMPILING)
    set(ENV{DEB_HOST_ARCH} ${QUILMB_DEBIAN_ARCHITECTURE})
  endif()
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${QUILMB_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g|-O[0-9sz]?|-ffile-prefix-map=.*)$")
    set(debian_${kind} ${flags})
  endforeach()
  foreach(flag IN LISTS debian_CPPFLAGS)
    add_compile_options(${flag})
  endforeach()
  foreach(language C CXX)
    foreach(flag IN LISTS debian_${language}FLAGS)
      add_compile_options($<$<COMPILE_LANGUAGE:${language}>:${flag}>)
    endforeach()
  endforeach()
  add_link_options(${debian_LDFLAGS})
  list(JOIN debian_CPPFLAGS " " shown_cpp)
  list(JOIN debian_CXXFLAGS " " shown_cxx)
  list(JOIN debian_LDFLAGS " " shown_ld)
  message(STATUS "Debian's hardening flags: ${shown_cpp} ${shown_cxx} ${shown_ld}")
endif()
