# quilmb-VERSION-win64.zip: quilmb.exe, README.txt for Windows (CR LF line
# ends) and the licence.
configure_file(packaging/README-windows.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(packaging/copyright LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS quilmb RUNTIME DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quilmb)
set(CPACK_PACKAGE_VENDOR "The quilmb developers")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
