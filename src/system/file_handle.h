// A file as the system holds it open: a descriptor on POSIX, a HANDLE on
// Windows, in one integer type so that the headers need neither system's.
#pragma once

#include <cstdint>

namespace quilmb::system {

using FileHandle = std::intptr_t;
// Both systems' "none": -1 and INVALID_HANDLE_VALUE.
inline constexpr FileHandle kNoFile = -1;

}  // namespace quilmb::system
