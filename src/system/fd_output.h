// Standard output and error as the run writes them: bytes buffered for a
// file descriptor.
#pragma once

#include <string>
#include <string_view>

#include "rt/output.h"

namespace quilmb::system {

// Whether descriptor fd is open.
bool is_open(int fd);

// Buffers bytes for a file descriptor. Writes retry an interrupted call; any
// other failure (a closed pipe, a full disk) drops what was buffered.
class FdOutput final : public rt::Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  ~FdOutput() override { flush(); }
  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;

  void write(std::string_view bytes) override;
  void flush() override;

 private:
  int fd_;
  std::string buffer_;
};

}  // namespace quilmb::system
