# The tests need packages that the program does not: GoogleTest, libvterm
# (through pkg-config, for a native build's whole-run tests) and faketime's
# library. BUILD_TESTING says what to do without them:
#   AUTO (the default)  build the tests when all are there; else say in one
#                       line which Debian packages they need and go on
#   ON                  the tests are wanted: a missing package is an error
#   OFF                 no tests
# Included before CTest, which then sees BUILD_TESTING as ON or OFF.
set(BUILD_TESTING AUTO CACHE STRING "Build the tests: AUTO (when their packages are there), ON or OFF")
set_property(CACHE BUILD_TESTING PROPERTY STRINGS AUTO ON OFF)

string(TOUPPER "${BUILD_TESTING}" quilmb_tests_wanted)
if(BUILD_TESTING)  # AUTO or ON
  set(BUILD_TESTING ON)
else()
  set(BUILD_TESTING OFF)
endif()

if(BUILD_TESTING)
  # A cross build (cmake/linux-*.cmake) needs the libraries of its target,
  # Debian's multiarch packages (libgtest-dev:arm64, ...), and runs its tests
  # under qemu-user. libvterm serves only the whole-run tests, which only a
  # native build makes (a cross build runs the native build's).
  set(quilmb_gtest_package libgtest-dev)
  set(quilmb_faketime_package faketime)
  set(quilmb_emulator_package "")
  set(quilmb_screen_packages libvterm-dev pkg-config)
  if(CMAKE_CROSSCOMPILING)
    set(quilmb_gtest_package libgtest-dev:${QUILMB_DEBIAN_ARCHITECTURE})
    set(quilmb_faketime_package libfaketime:${QUILMB_DEBIAN_ARCHITECTURE})
    set(quilmb_emulator_package qemu-user-static)
    set(quilmb_screen_packages "")
  endif()
  set(quilmb_test_packages ${quilmb_gtest_package} ${quilmb_screen_packages}
      ${quilmb_faketime_package} ${quilmb_emulator_package})
  set(quilmb_missing_packages "")
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    list(APPEND quilmb_missing_packages ${quilmb_gtest_package})
  endif()
  # libvterm is taken through pkg-config; without it, its header tells
  # whether libvterm-dev is missing too, so that one line names both.
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
      pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
    else()
      find_path(QUILMB_VTERM_HEADER vterm.h)
      set(VTERM_FOUND ${QUILMB_VTERM_HEADER})
    endif()
    if(NOT VTERM_FOUND)
      list(APPEND quilmb_missing_packages libvterm-dev)
    endif()
    if(NOT PKG_CONFIG_FOUND)
      list(APPEND quilmb_missing_packages pkg-config)
    endif()
  endif()
  # faketime's library, preloaded by the tests that set the clock: its wrapper
  # would stand between a test and the run, and names its semaphores by
  # process number, which parallel tests can find already taken.
  find_file(QUILMB_LIBFAKETIME libfaketime.so.1
            PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime /usr/lib/faketime NO_DEFAULT_PATH)
  if(NOT QUILMB_LIBFAKETIME)
    list(APPEND quilmb_missing_packages ${quilmb_faketime_package})
  endif()
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND quilmb_missing_packages ${quilmb_emulator_package})
  endif()

  if(quilmb_missing_packages)
    list(JOIN quilmb_missing_packages " " quilmb_missing_list)
    list(JOIN quilmb_test_packages " " quilmb_test_list)
    set(quilmb_needs "the tests need the Debian packages ${quilmb_test_list}; missing: ${quilmb_missing_list}")
    if(quilmb_tests_wanted STREQUAL "AUTO")
      message(STATUS "Tests not built: ${quilmb_needs}")
      set(BUILD_TESTING OFF)
    else()
      message(FATAL_ERROR "BUILD_TESTING is ON, but ${quilmb_needs}")
    endif()
  endif()
endif()
