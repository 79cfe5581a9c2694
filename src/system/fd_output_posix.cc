// Standard output through write(2), an interrupted call made again.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "system/fd_output.h"
#include "system/standard_streams.h"

namespace quilmb::system {

static_assert(kStandardInput == STDIN_FILENO && kStandardOutput == STDOUT_FILENO &&
              kStandardError == STDERR_FILENO);

// F_GETFD only reads the descriptor's flags, so asking changes nothing; it fails for a closed
// descriptor.
bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

void FdOutput::flush() {
  std::string_view pending = buffer_;
  while (!pending.empty()) {
    const ssize_t written = ::write(fd_, pending.data(), pending.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    // A write may take only part: if 4096 of 20000 bytes go out, the next turn offers the
    // remaining 15904.
    pending.remove_prefix(static_cast<std::size_t>(written));
  }
  buffer_.clear();
}

}  // namespace quilmb::system
