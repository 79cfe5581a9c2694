// What the Windows files add to os_error.h: the table from Windows error
// codes to the run's error numbers. Only *_windows.cc files include it.
#pragma once

#include <windows.h>

#include "rt/error.h"

namespace quilmb::system {

// The error number for a Windows error code met by a file operation.
int error_for_windows_code(DWORD code);

// That error number with the system's words for code as its reason.
rt::RunError windows_error(DWORD code);

}  // namespace quilmb::system
