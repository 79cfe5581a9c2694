// What the Windows files add to dos_names.h: names for the wide calls. Only
// *_windows.cc files include it.
#pragma once

#include <string>
#include <string_view>

namespace quilmb::system {

// A name of code page 437 bytes in UTF-16, by that code page; Bad file name
// for bytes it does not hold.
std::wstring wide_name(std::string_view name);

}  // namespace quilmb::system
