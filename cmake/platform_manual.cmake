# The manual page of a platform, from man/quilmb.1.in: the lines between
#   .\" linux only          and   .\" end linux only
#   .\" windows only        and   .\" end windows only
# are kept on their platform and left out on the other, the markers left out
# on both, and @NAME@ filled in as configure_file fills it. So the Linux page
# and the Windows zip's quilmb.txt come from one source and cannot drift.
#   quilmb_platform_manual(linux|windows OUTPUT)
set(QUILMB_MANUAL_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../man/quilmb.1.in)
function(quilmb_platform_manual platform output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUILMB_MANUAL_SOURCE})
  file(READ ${QUILMB_MANUAL_SOURCE} text)
  foreach(other linux windows)
    set(begin ".\\\" ${other} only\n")
    set(end ".\\\" end ${other} only\n")
    while(TRUE)
      string(FIND "${text}" "${begin}" first)
      if(first EQUAL -1)
        break()
      endif()
      string(SUBSTRING "${text}" 0 ${first} before)
      string(LENGTH "${begin}" begin_length)
      math(EXPR inside_start "${first} + ${begin_length}")
      string(SUBSTRING "${text}" ${inside_start} -1 rest)
      string(FIND "${rest}" "${end}" last)
      if(last EQUAL -1)
        message(FATAL_ERROR "${QUILMB_MANUAL_SOURCE}: \"${begin}\" without its end")
      endif()
      string(SUBSTRING "${rest}" 0 ${last} inside)
      string(LENGTH "${end}" end_length)
      math(EXPR after_start "${last} + ${end_length}")
      string(SUBSTRING "${rest}" ${after_start} -1 after)
      if(NOT other STREQUAL platform)
        set(inside "")
      endif()
      set(text "${before}${inside}${after}")
    endwhile()
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
endfunction()

# The Linux manual pages name the programs and files where the install puts
# them (@QUILMB_BINDIR@, @QUILMB_DOCDIR@). Each page is first made with those
# two left as they are (TEMPLATE); the build's own page, which the tests read,
# then gets the configured prefix's, and the installed page the prefix of the
# install that writes it (cmake --install --prefix, a package's /usr), filled
# in as that install runs.
#   quilmb_prefixed_manual(TEMPLATE BUILD_PAGE)
function(quilmb_prefixed_manual template build_page)
  set(QUILMB_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
  set(QUILMB_DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})
  configure_file(${template} ${build_page} @ONLY)
  get_filename_component(name ${template} NAME)
  # Made apart for each destination, so that installs at once (two tests')
  # share no file.
  install(CODE "set(QUILMB_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    set(QUILMB_DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
    string(MD5 destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(page \"${PROJECT_BINARY_DIR}/installed-manual/\${destination}/${name}\")
    configure_file(\"${template}\" \"\${page}\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\" TYPE FILE
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES \"\${page}\")")
endfunction()
