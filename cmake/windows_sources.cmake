# POSIX sources and unit tests whose names do not say so yet: left out of the
# Windows build.
foreach(name files dos_names breaks mapped_file os_error)
  list(REMOVE_ITEM quilmb_sources ${PROJECT_SOURCE_DIR}/src/rt/${name}.cc)
endforeach()
foreach(name rt/clock rt/files rt/mapped_file rt/output rt/terminal stats/scan)
  list(REMOVE_ITEM quilmb_unit_tests ${PROJECT_SOURCE_DIR}/src/${name}_test.cc)
endforeach()
