# Two builds of one commit give the same quilmb, whatever their directories:
# the compiler writes no source or build path into the objects (the debug
# information, __FILE__). The package's file times are dpkg-buildpackage's,
# from debian/changelog.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
