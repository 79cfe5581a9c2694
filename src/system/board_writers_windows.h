// What the Windows files add to identity.h: the board an administrator's
// run may take. Only *_windows.cc files include it.
#pragma once

#include <string_view>

namespace quilmb::system {

// When the run has an administrator's rights (an elevated token): Path/File
// access error at 0010:0000, before anything is read, unless nobody but the
// system, the administrators and the run's own account may change the
// board's folder (the current one) and config_name in it, by their owners
// and access lists (rt/access_writers.h). A missing configuration is left
// to its reading.
void refuse_board_others_may_write(std::string_view config_name);

}  // namespace quilmb::system
