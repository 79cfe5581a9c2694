# Cross build of quilmb.exe for 64-bit Windows with Debian's MinGW-w64
# compilers (package g++-mingw-w64-x86-64-posix): the POSIX thread model, so
# that std::thread and std::jthread are there, linked in statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The test programs are run by wine, where it is installed (package wine64).
# Where the system lets it, with the address space laid out without chance:
# a randomized program break can land where wine maps its shared user data,
# and that start then fails ("failed to map the shared user data"): a few
# starts in ten thousand on kernels that spread the break over a gigabyte.
find_program(QUILMB_WINE wine64 PATHS /usr/lib/wine)
find_program(QUILMB_SETARCH setarch)
if(QUILMB_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILMB_WINE})
  if(QUILMB_SETARCH)
    execute_process(COMMAND ${QUILMB_SETARCH} x86_64 -R true RESULT_VARIABLE unrandomized
      OUTPUT_QUIET ERROR_QUIET)
    if(unrandomized EQUAL 0)
      set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILMB_SETARCH} x86_64 -R ${QUILMB_WINE})
    endif()
  endif()
endif()
