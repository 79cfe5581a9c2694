// A byte sink for standard output, and one in memory. Failures of the stream (a closed pipe, a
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

class StringOutput final : public Output {
 public:
  void write(std::string_view bytes) override { text += bytes; }
  void flush() override {}
  std::string text;
};

}  // namespace quilmb::rt
