// Standard output through WriteFile on the descriptor's handle: the bytes
// exactly as given, with none of the C runtime's text-mode line ends.
#include <stdio.h>

#include "system/descriptor_windows.h"
#include "system/fd_output.h"
#include "system/standard_streams.h"

namespace quilmb::system {

static_assert(kStandardInput == STDIN_FILENO && kStandardOutput == STDOUT_FILENO &&
              kStandardError == STDERR_FILENO);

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
