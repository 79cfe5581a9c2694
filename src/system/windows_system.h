// What the Windows platform files share: the error table, names for the wide
// calls, and the handle behind a C runtime descriptor. Only *_windows.cc
// files include it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quilmb::system {

// The error number for a Windows error code met by a file operation.
int error_for_windows_code(DWORD code);

// Fails with the error number of code, the system's words for it as the reason.
[[noreturn]] void fail_for_windows_code(DWORD code);
// The same for GetLastError().
[[noreturn]] void fail_for_last_error();

// A name of code page 437 bytes in UTF-16, by that code page; Bad file name
// for bytes it does not hold.
std::wstring wide_name(std::string_view name);

// The handle a C runtime descriptor stands for; INVALID_HANDLE_VALUE for none.
HANDLE handle_of(int fd);

}  // namespace quilmb::system
