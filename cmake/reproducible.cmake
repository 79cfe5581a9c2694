# Two builds of one commit give the same quilmb and the same package, whatever
# their directories: the compiler writes no source or build path into the
# objects (the debug information, __FILE__), and cpack takes its file times
# from SOURCE_DATE_EPOCH (see cmake/package_time.cmake).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
