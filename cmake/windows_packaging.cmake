# quilmb-VERSION-win64.zip: one folder quilmb-VERSION-win64 with quilmb.exe,
# README.txt for Windows, the manual as plain text (quilmb.txt) and the
# licence, each with CR LF line ends.
configure_file(packaging/README-windows.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(debian/copyright LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

# The manual is the manual page in its Windows form, rendered on the build
# machine.
include(cmake/platform_manual.cmake)
quilmb_platform_manual(windows ${PROJECT_BINARY_DIR}/quilmb.1)
find_program(QUILMB_MANUAL_RENDERER NAMES mandoc groff)
if(NOT QUILMB_MANUAL_RENDERER)
  message(FATAL_ERROR "The Windows zip's manual, quilmb.txt, is rendered from the manual page "
    "by mandoc or groff: apt-get install mandoc")
endif()
add_custom_command(OUTPUT quilmb.txt
  COMMAND ${CMAKE_COMMAND} -DRENDERER=${QUILMB_MANUAL_RENDERER} -DPAGE=${PROJECT_BINARY_DIR}/quilmb.1
    -DOUTPUT=${PROJECT_BINARY_DIR}/quilmb.txt -P ${CMAKE_CURRENT_LIST_DIR}/render_manual.cmake
  DEPENDS ${PROJECT_BINARY_DIR}/quilmb.1 ${CMAKE_CURRENT_LIST_DIR}/render_manual.cmake
  VERBATIM)
add_custom_target(quilmb_manual_text ALL DEPENDS quilmb.txt)

install(TARGETS quilmb RUNTIME DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
  ${PROJECT_BINARY_DIR}/quilmb.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quilmb)
set(CPACK_PACKAGE_VENDOR "The quilmb developers")
set(CPACK_SYSTEM_NAME win64)
# Unpacked, it makes its own folder rather than spilling its files.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
