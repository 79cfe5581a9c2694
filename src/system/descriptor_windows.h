// The Windows handle behind a C runtime descriptor, as the standard streams
// and the console are reached. Only *_windows.cc files include it.
#pragma once

#include <windows.h>

namespace quilmb::system {

// INVALID_HANDLE_VALUE for none.
HANDLE handle_of(int fd);

}  // namespace quilmb::system
