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

# The fault library and the fuzz checks; once the whole tree is known, they
# join the whole-program tests.
add_subdirectory(fuzz)
if(NOT DEFINED BUILD_TESTING OR BUILD_TESTING)
  add_subdirectory(tests/fault)
endif()
function(quilmb_join_program_tests)
  if(NOT TARGET quilmb_program_tests)
    return()
  endif()
  find_file(QUILMB_LIBFAKETIME libfaketime.so.1
            PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime /usr/lib/faketime NO_DEFAULT_PATH)
  add_dependencies(quilmb_program_tests quilmb_fault)
  target_link_libraries(quilmb_program_tests PRIVATE quilmb_fuzz_checks)
  target_compile_definitions(quilmb_program_tests PRIVATE
    QUILMB_FAULT_LIBRARY="$<TARGET_FILE:quilmb_fault>"
    QUILMB_LIBFAKETIME="${QUILMB_LIBFAKETIME}"
    QUILMB_FUZZ_DIR="${PROJECT_SOURCE_DIR}/fuzz"
    QUILMB_FIGURES_DIR="${PROJECT_BINARY_DIR}/figures")
endfunction()
cmake_language(DEFER CALL quilmb_join_program_tests)
