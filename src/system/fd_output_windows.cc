// Standard output through WriteFile on the descriptor's handle: the bytes
// exactly as given, with none of the C runtime's text-mode line ends.
#include "system/fd_output.h"
#include "system/windows_system.h"

namespace quilmb::system {

bool is_open(int fd) { return handle_of(fd) != INVALID_HANDLE_VALUE; }

void FdOutput::flush() {
  const HANDLE handle = handle_of(fd_);
  std::string_view pending = buffer_;
  while (!pending.empty() && handle != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    if (!WriteFile(handle, pending.data(), static_cast<DWORD>(pending.size()), &written, nullptr) ||
        written == 0) {
      break;
    }
    pending.remove_prefix(written);
  }
  buffer_.clear();
}

}  // namespace quilmb::system
