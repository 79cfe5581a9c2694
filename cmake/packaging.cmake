# Installation and the manual pages, and the tests that use them the way a
# sysop does. The Debian package is debian/'s: dpkg-buildpackage installs
# this into the package, and adds the units, the copyright file and the
# changelog itself (scripts/package, docs/packaging.md).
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
install(FILES debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/board/QUILMB.CFG DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The tests get the build through the environment; 77 is a skip, for a tool
# that is not installed.
if(BUILD_TESTING)
  set(packaging_tests ${PROJECT_SOURCE_DIR}/tests/packaging)
  add_test(NAME packaging.man_lint
           COMMAND bash ${packaging_tests}/man_lint.sh ${PROJECT_BINARY_DIR}/quilmb.1)
  add_test(NAME packaging.example_users_man_lint COMMAND bash ${packaging_tests}/man_lint.sh
           ${PROJECT_BINARY_DIR}/quilmb-example-users.1)
  set(packaging_names bare_build install example_bulletins preview units unit_run)
  foreach(name IN LISTS packaging_names)
    add_test(NAME packaging.${name} COMMAND bash ${packaging_tests}/${name}_test.sh)
  endforeach()
  set(packaging_environment
    QUILMB_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    QUILMB_BUILD_DIR=${PROJECT_BINARY_DIR}
    QUILMB_VERSION=${PROJECT_VERSION}
    QUILMB_BINARY=$<TARGET_FILE:quilmb>
    QUILMB_MAKE_USERS=$<TARGET_FILE:make-example-users>
    QUILMB_CMAKE=${CMAKE_COMMAND}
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
  list(TRANSFORM packaging_names PREPEND packaging.)
  set_tests_properties(packaging.man_lint packaging.example_users_man_lint ${packaging_names}
    PROPERTIES SKIP_RETURN_CODE 77 LABELS packaging ENVIRONMENT "${packaging_environment}")
endif()
