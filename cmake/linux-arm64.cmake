# Cross build of quilmb for 64-bit ARM Linux (Debian's arm64: a Raspberry Pi
# 3 or later under a 64-bit system) with Debian's cross compilers (package
# g++-aarch64-linux-gnu); the tests run under qemu-user (qemu-user-static).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUILMB_TRIPLE aarch64-linux-gnu)
set(QUILMB_QEMU qemu-aarch64-static)
set(QUILMB_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
