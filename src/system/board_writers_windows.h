// What the Windows files add to identity.h: the board an administrator's
// run may take, and the owners the run trusts. Only *_windows.cc files
// include it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "system/read_file.h"

namespace quilmb::system {

// Whether the owner of the file open as handle (with READ_CONTROL) is one
// whose links the run follows: the system, the administrators, the
// installer service or the run's own account. A file whose owner the
// system does not show has none of them.
bool is_trusted_owner(HANDLE handle);

// When the run has an administrator's rights (an elevated token): Path/File
// access error at 0010:0000, before anything is read, unless nobody but the
// system, the administrators and the run's own account may change the
// board's folder (the current one) and config_name in it, by their owners
// and access lists (rt/access_writers.h) as the handles that are then read
// show them; returns the configuration so judged, which the run reads as it
// is. A configuration that cannot be opened is left to its reading. None
// for a run without those rights, which judges nothing.
std::optional<FoundFile> refuse_board_others_may_write(std::string_view config_name);

}  // namespace quilmb::system
