/*
 * Gathers bytes in the buffer and flushes once it holds 8192 or more.
 */
#include "system/fd_output.h"

namespace quilmb::system {

namespace {

constexpr std::size_t kBufferLimit = 8192;

}  // namespace

void FdOutput::write(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kBufferLimit) flush();
}

}  // namespace quilmb::system
