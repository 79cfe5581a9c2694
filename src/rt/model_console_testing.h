// For tests: the run's console on its screen model alone, shown nowhere, the
// bells it rang counted; and the bytes of a row of a screen.
#pragma once

#include <string>

#include "rt/screen_console.h"

namespace quilmb::rt {

// The 80 bytes of the row, as the screen holds them.
inline std::string row_bytes(const Screen& screen, int row) {
  std::string bytes;
  for (int column = 1; column <= kScreenWidth; ++column) {
    bytes += static_cast<char>(screen.cell(row, column).byte);
  }
  return bytes;
}

class ModelConsole final : public ScreenConsole {
 public:
  using ScreenConsole::screen;
  void flush() override {}
  int bells() const { return bells_; }

 private:
  void show(const Screen&, int bells) override { bells_ += bells; }
  int bells_ = 0;
};

}  // namespace quilmb::rt
