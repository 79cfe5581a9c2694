// A run on Windows stays as it started: the system's own access checks are
// the user's who starts it.
#include "system/identity.h"

namespace quilmb::system {

BoardUser become_board_user(std::string_view) { return {}; }

}  // namespace quilmb::system
