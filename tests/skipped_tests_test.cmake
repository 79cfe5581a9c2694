# scripts/skipped-tests on a real CTest run of a small project: a
# GoogleTest-like skip, a skip by return code and a test that passes; each
# skipped test is listed with its reason, in the order CTest lists them.
set(project ${WORK_DIR}/skipped-tests)
file(REMOVE_RECURSE ${project})
file(MAKE_DIRECTORY ${project})
file(WRITE ${project}/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.16)
project(skips NONE)
enable_testing()
add_test(NAME Suite.SkippedByGtest COMMAND sh -c "echo '[ RUN      ] Suite.SkippedByGtest'; echo './x_test.cc:12: Skipped'; echo 'needs root,'; echo 'to give files to nobody'; echo '[  SKIPPED ] Suite.SkippedByGtest (0 ms)'")
set_tests_properties(Suite.SkippedByGtest PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME packaging.lint COMMAND sh -c "echo 'checking'; echo 'lintian is not installed'; exit 77")
set_tests_properties(packaging.lint PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Suite.Passes COMMAND sh -c "echo 'fine: Skipped'")
]=])
execute_process(COMMAND ${CMAKE_COMMAND} -S ${project} -B ${project}/build
                OUTPUT_QUIET RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the small project did not configure")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${project}/build
                OUTPUT_FILE ${project}/ctest.txt)
execute_process(COMMAND ${SOURCE_DIR}/scripts/skipped-tests ${project}/ctest.txt
                        ${project}/build/Testing/Temporary/LastTest.log
                OUTPUT_VARIABLE listed RESULT_VARIABLE status)
set(expected "Skipped, with the reason each gave:
  Suite.SkippedByGtest: needs root, to give files to nobody
  packaging.lint: lintian is not installed
")
if(NOT status EQUAL 0 OR NOT listed STREQUAL expected)
  message(FATAL_ERROR "scripts/skipped-tests said (status ${status}):\n${listed}")
endif()
