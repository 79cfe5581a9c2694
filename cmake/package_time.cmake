# Read by cpack before it builds the package. The package's file times are
# SOURCE_DATE_EPOCH; when it is not set, the date of the last commit, so that
# two builds of one commit give the same package; in a tree that is no git
# checkout of its own (unpacked or copied without .git, perhaps inside
# another checkout), the date of the changelog's last entry, as Debian's
# tools take it, so that two builds of one tree do too.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_QUILMB_SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  file(REAL_PATH "${CPACK_QUILMB_SOURCE_DIR}" source_dir)
  if(status EQUAL 0 AND top)
    file(REAL_PATH "${top}" top)
  endif()
  if(status EQUAL 0 AND top STREQUAL source_dir)
    execute_process(COMMAND git -C "${CPACK_QUILMB_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
  endif()
  if(status EQUAL 0 AND top STREQUAL source_dir AND commit_time)
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  else()
    include(${CMAKE_CURRENT_LIST_DIR}/changelog_time.cmake)
    changelog_time("${CPACK_QUILMB_SOURCE_DIR}/packaging/changelog.in" changelog_time)
    set(ENV{SOURCE_DATE_EPOCH} "${changelog_time}")
  endif()
endif()
