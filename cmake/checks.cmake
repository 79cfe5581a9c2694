# Sanitizer and fuzzing builds, and the test parts that live beside them.
#   -DQUILMB_SANITIZE="address;undefined"  every target built with these
#                                          sanitizers, any report fatal
#   -DQUILMB_FUZZ=ON                       the libFuzzer targets of fuzz/
#                                          (clang; the program is built with
#                                          coverage and ASan/UBSan for them)
set(QUILMB_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address;undefined")
option(QUILMB_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

set(quilmb_sanitizers ${QUILMB_SANITIZE})
if(QUILMB_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUILMB_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  list(APPEND quilmb_sanitizers address undefined fuzzer-no-link)
  list(REMOVE_DUPLICATES quilmb_sanitizers)
endif()
if(quilmb_sanitizers)
  list(JOIN quilmb_sanitizers "," quilmb_sanitizer_list)
  add_compile_options(-fsanitize=${quilmb_sanitizer_list} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  list(REMOVE_ITEM quilmb_sanitizers fuzzer-no-link)
  list(JOIN quilmb_sanitizers "," quilmb_sanitizer_list)
  add_link_options(-fsanitize=${quilmb_sanitizer_list} -fno-sanitize-recover=all)
endif()
