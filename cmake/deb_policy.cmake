# Run by CPack on the staged files before it builds the .deb: Debian wants
# programs stripped as its own are (no symbols, no .comment or .note
# section), and manual pages and the changelog compressed, without a time
# stamp.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

file(GLOB programs "${staged}/${CPACK_QUILMB_BINDIR}/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_QUILMB_STRIP}" --remove-section=.comment
    --remove-section=.note --strip-unneeded "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(GLOB pages "${staged}/${CPACK_QUILMB_MANDIR}/man1/*.1")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# A version with a Debian revision is no native package: its changelog is
# changelog.Debian.
file(COPY_FILE "${CPACK_QUILMB_CHANGELOG}" "${staged}/${CPACK_QUILMB_DOCDIR}/changelog.Debian")
execute_process(COMMAND gzip -9nf "${staged}/${CPACK_QUILMB_DOCDIR}/changelog.Debian"
                COMMAND_ERROR_IS_FATAL ANY)

# What lintian is told to let be, each tag with its reason (README.md,
# Installing).
file(MAKE_DIRECTORY "${staged}/share/lintian/overrides")
file(COPY_FILE "${CPACK_QUILMB_LINTIAN_OVERRIDES}" "${staged}/share/lintian/overrides/quilmb")
# Their modes as every other file's of the package, whatever the umask.
file(CHMOD "${staged}/share/lintian" "${staged}/share/lintian/overrides"
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
file(CHMOD "${staged}/share/lintian/overrides/quilmb"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
