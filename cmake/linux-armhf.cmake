# Cross build of quilmb for 32-bit ARM Linux with hardware floating point
# (Debian's armhf: a Raspberry Pi 2 or later under a 32-bit system) with
# Debian's cross compilers (package g++-arm-linux-gnueabihf); the tests run
# under qemu-user (qemu-user-static).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUILMB_TRIPLE arm-linux-gnueabihf)
set(QUILMB_QEMU qemu-arm-static)
set(QUILMB_DEBIAN_ARCHITECTURE armhf)
# GCC notes on 32-bit ARM, for every function that passes a vector's
# iterator or a small struct, that it does so as GCC 7.1 and later do, not as
# older ones did: everything here is built by one GCC with the libraries of
# its release, so the notes say nothing to this build.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
