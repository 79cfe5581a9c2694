# What the Linux cross builds share, included by their toolchain files once
# they have set QUILMB_TRIPLE (the GNU triplet of Debian's cross compilers),
# QUILMB_QEMU (the emulator of qemu-user-static that runs the tests) and
# QUILMB_DEBIAN_ARCHITECTURE (the name of its packages: arm64, armhf).
# The programs are linked against the cross compilers' C library, in
# /usr/${QUILMB_TRIPLE}; the libraries the tests need are Debian's multiarch
# packages of that architecture (libgtest-dev:arm64, ...), in
# /usr/lib/${QUILMB_TRIPLE}.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${QUILMB_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUILMB_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${QUILMB_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${QUILMB_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config reads the target's .pc files, not this machine's (unless told
# otherwise, as a test that hides them does).
if(NOT DEFINED ENV{PKG_CONFIG_LIBDIR})
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${QUILMB_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
endif()
# The test programs run under qemu-user, with the target's loader and
# libraries from Debian's multiarch packages (libc6:arm64, libstdc++6:arm64,
# ...) where a program of the target looks for them. Not with the cross
# compilers' copy (qemu's -L /usr/${QUILMB_TRIPLE}): its loader is of another
# release than the multiarch C library it then finds, and threads fail there.
find_program(QUILMB_QEMU_PROGRAM ${QUILMB_QEMU})
if(QUILMB_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILMB_QEMU_PROGRAM})
endif()
