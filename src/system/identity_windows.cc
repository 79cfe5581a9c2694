// A run on Windows stays as it started: the system's own access checks are
// the user's who starts it. -C only changes the current directory; an
// administrator's run then takes only a board that nobody else may change.
#include <windows.h>

#include <string>

#include "system/board_writers_windows.h"
#include "system/identity.h"
#include "system/os_error.h"

namespace quilmb::system {

namespace {

// The host path as the command line gave it, in the process's code page.
std::wstring wide_path(const std::string& path) {
  const int size = static_cast<int>(path.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

EnteredBoard enter_board(const cli::BoardPlace& place, std::string_view config_name, RunWalks&) {
  if (!place.directory.empty()) {
    rt::at_operation(rt::Operation::kEnterBoard, 0, [&] {
      rt::about_file(place.directory, [&] {
        if (!SetCurrentDirectoryW(wide_path(place.directory).c_str())) fail_for_last_error();
      });
    });
  }
  refuse_board_others_may_write(config_name);
  return {};
}

}  // namespace quilmb::system
