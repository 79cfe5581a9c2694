// A run on Windows stays as it started: the system's own access checks are
// the user's who starts it. -C only changes the current directory; an
// administrator's run then takes only a board that nobody else may change.
#include <windows.h>

#include <string>

#include "system/board_writers_windows.h"
#include "system/identity.h"
#include "system/os_error.h"
#include "system/os_error_windows.h"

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

bool may_become_board_user() { return false; }

EnteredBoard enter_board(const cli::BoardPlace& place, std::string_view config_name, RunWalks&) {
  if (!place.directory.empty()) {
    rt::at_operation(rt::Operation::kEnterBoard, 0, [&] {
      rt::about_file(place.directory, [&] {
        // The system says a missing last folder is a missing file; it is a
        // path not found, as a missing folder on the way is.
        if (!SetCurrentDirectoryW(wide_path(place.directory).c_str())) {
          const DWORD code = GetLastError();
          throw windows_error(code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code);
        }
      });
    });
  }
  return {BoardUser{}, refuse_board_others_may_write(config_name)};
}

}  // namespace quilmb::system
