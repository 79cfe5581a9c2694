// A byte sink for standard output. Failures of the stream (a closed pipe, a
// full disk) lose the bytes and never stop the run.
#pragma once

#include <string>
#include <string_view>

namespace quilmb::rt {

class Output {
 public:
  virtual ~Output() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
};

// Whether descriptor fd is open.
bool is_open(int fd);

class StringOutput final : public Output {
 public:
  void write(std::string_view bytes) override { text += bytes; }
  void flush() override {}
  std::string text;
};

// Buffers bytes for a file descriptor. Writes retry an interrupted call; any
// other failure (a closed pipe, a full disk) drops what was buffered.
class FdOutput final : public Output {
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

}  // namespace quilmb::rt
