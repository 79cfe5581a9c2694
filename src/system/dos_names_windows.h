// What the Windows files add to dos_names.h: names for the wide calls. Only
// *_windows.cc files include it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "rt/error.h"

namespace quilmb::system {

// A name of code page 437 bytes in UTF-16, by that code page; Bad file name
// for bytes it does not hold.
std::wstring wide_name(std::string_view name);

// The failure of a call on the file dos_name, by Windows error code code
// (windows_error): for a path not found, with the directory on its way that
// is missing, or a file, for the explanation.
rt::RunError file_error(DWORD code, std::string_view dos_name);

}  // namespace quilmb::system
