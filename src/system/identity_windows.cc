// A run on Windows stays as it started: the system's own access checks are
// the user's who starts it; an administrator's takes only a board that
// nobody else may change.
#include "system/board_writers_windows.h"
#include "system/identity.h"

namespace quilmb::system {

BoardUser become_board_user(std::string_view config_name) {
  refuse_board_others_may_write(config_name);
  return {};
}

}  // namespace quilmb::system
