# Run by CPack on the staged files before it builds the .deb: Debian wants
# manual pages and the changelog compressed, without a time stamp.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

execute_process(COMMAND gzip -9nf "${staged}/${CPACK_QUILMB_MANDIR}/man1/quilmb.1"
                COMMAND_ERROR_IS_FATAL ANY)

file(COPY_FILE "${CPACK_QUILMB_CHANGELOG}" "${staged}/${CPACK_QUILMB_DOCDIR}/changelog")
execute_process(COMMAND gzip -9nf "${staged}/${CPACK_QUILMB_DOCDIR}/changelog"
                COMMAND_ERROR_IS_FATAL ANY)
