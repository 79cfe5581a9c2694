// What the Windows files add to identity.h: the board an administrator's
// run may take, and the owners the run trusts. Only *_windows.cc files
// include it.
#pragma once

#include <string>
#include <string_view>

namespace quilmb::system {

// Whether the account of the SID (in its text form) is one whose links the
// run follows: the system, the administrators, the installer service or the
// run's own account. An empty SID (no owner shown) is none of them.
bool is_trusted_owner(const std::string& sid);

// When the run has an administrator's rights (an elevated token): Path/File
// access error at 0010:0000, before anything is read, unless nobody but the
// system, the administrators and the run's own account may change the
// board's folder (the current one) and config_name in it, by their owners
// and access lists (rt/access_writers.h). A missing configuration is left
// to its reading.
void refuse_board_others_may_write(std::string_view config_name);

}  // namespace quilmb::system
