// What the Windows files add to read_file.h: a file opened to be judged
// before it is read, and read as it was judged. Only *_windows.cc files
// include it.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

#include "system/read_file.h"

namespace quilmb::system {

// The file that ReadFile::open(dos_name) reads, opened now as it opens it
// and given to judge, whose failure goes through; ReadFile::open_found
// reads that very handle. A failure to open it is kept for open_found to
// throw, so that the read reports it where it would have met it.
FoundFile found_and_judged(std::string_view dos_name, const std::function<void(HANDLE)>& judge);

}  // namespace quilmb::system
