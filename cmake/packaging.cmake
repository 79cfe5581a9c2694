# Installation, the manual page and the Debian package, and the tests that use
# them the way a sysop does.
include(GNUInstallDirs)
# The installed files' modes do not depend on the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual pages show the version of project(), and the paths of the install.
include(cmake/platform_manual.cmake)
set(QUILMB_BINDIR @QUILMB_BINDIR@)
set(QUILMB_DOCDIR @QUILMB_DOCDIR@)
quilmb_platform_manual(linux ${PROJECT_BINARY_DIR}/manual-template/quilmb.1)
configure_file(man/quilmb-example-users.1.in manual-template/quilmb-example-users.1 @ONLY)
unset(QUILMB_BINDIR)
unset(QUILMB_DOCDIR)
foreach(page quilmb quilmb-example-users)
  quilmb_prefixed_manual(${PROJECT_BINARY_DIR}/manual-template/${page}.1
    ${PROJECT_BINARY_DIR}/${page}.1)
endforeach()

install(TARGETS quilmb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The example board's generator, under a name of the package's own; with the
# example board's configuration, the README's example works from the
# package alone.
install(PROGRAMS $<TARGET_FILE:make-example-users> DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME quilmb-example-users)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/board/QUILMB.CFG DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The systemd units, the service's ExecStart the program where this install
# puts it: made in the install's own destination, so that installs at once
# (cpack's and a test's) share no file, after the timer, whose install makes
# the directories with the modes of any other, and with a mode of its own.
if(NOT WIN32)
  install(FILES packaging/quilmb@.timer DESTINATION lib/systemd/system)
  install(CODE "set(QUILMB_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/quilmb@.service.in
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/quilmb@.service\" @ONLY
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quilmb)
set(CPACK_PACKAGE_VENDOR "The quilmb developers")
# The package's maintainer, in its control file and its changelog.
set(CPACK_PACKAGE_CONTACT "quilmb developers <quilmb-devel@lists.quilmb.org>")
# The Debian revision of the package of this version: 1.0.0-1.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(QUILMB_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bulletin generator for a bulletin board system")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Reads the board's user file and writes an ANSI colour bulletin and a plain one:\n"
  "a framed table with a bar chart of how many users last called less than 30\n"
  "days ago, 30 to 60 days ago, and so on up to 360 days and more.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's package is of its target (cmake/linux-*.cmake), not of the
# machine that builds it.
if(CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUILMB_DEBIAN_ARCHITECTURE})
endif()
# Stripped as Debian strips: deb_policy.cmake, with this strip.
set(CPACK_QUILMB_STRIP ${CMAKE_STRIP})

# Only the package has a changelog, and its manual page compressed.
configure_file(packaging/changelog.in changelog @ONLY NO_SOURCE_PERMISSIONS)
set(CPACK_QUILMB_CHANGELOG ${PROJECT_BINARY_DIR}/changelog)
set(CPACK_QUILMB_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides)
set(CPACK_QUILMB_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_QUILMB_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_QUILMB_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_policy.cmake)
# The package's file times: SOURCE_DATE_EPOCH, or the last commit's date.
set(CPACK_QUILMB_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_time.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_member_modes.cmake)
include(CPack)

# The tests get the build through the environment; 77 is a skip, for a tool
# that is not installed.
if(BUILD_TESTING)
  set(packaging_tests ${PROJECT_SOURCE_DIR}/tests/packaging)
  add_test(NAME packaging.man_lint
           COMMAND bash ${packaging_tests}/man_lint.sh ${PROJECT_BINARY_DIR}/quilmb.1)
  add_test(NAME packaging.example_users_man_lint COMMAND bash ${packaging_tests}/man_lint.sh
           ${PROJECT_BINARY_DIR}/quilmb-example-users.1)
  foreach(name bare_build install package preview units unit_run)
    add_test(NAME packaging.${name} COMMAND bash ${packaging_tests}/${name}_test.sh)
  endforeach()
  set(packaging_environment
    QUILMB_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    QUILMB_BUILD_DIR=${PROJECT_BINARY_DIR}
    QUILMB_VERSION=${PROJECT_VERSION}
    QUILMB_DEBIAN_VERSION=${QUILMB_DEBIAN_VERSION}
    QUILMB_BINARY=$<TARGET_FILE:quilmb>
    QUILMB_MAKE_USERS=$<TARGET_FILE:make-example-users>
    QUILMB_CMAKE=${CMAKE_COMMAND}
    QUILMB_CPACK=${CMAKE_CPACK_COMMAND}
    QUILMB_GENERATOR=${CMAKE_GENERATOR}
    QUILMB_C_COMPILER=${CMAKE_C_COMPILER}
    QUILMB_CXX_COMPILER=${CMAKE_CXX_COMPILER})
  # A cross build's programs run under its emulator.
  if(CMAKE_CROSSCOMPILING)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    list(APPEND packaging_environment
      "QUILMB_EMULATOR=${emulator}"
      QUILMB_TOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}
      QUILMB_DEBIAN_ARCHITECTURE=${QUILMB_DEBIAN_ARCHITECTURE})
  endif()
  set_tests_properties(packaging.man_lint packaging.example_users_man_lint packaging.bare_build packaging.install packaging.package
    packaging.preview packaging.units packaging.unit_run
    PROPERTIES SKIP_RETURN_CODE 77 LABELS packaging ENVIRONMENT "${packaging_environment}")
endif()
