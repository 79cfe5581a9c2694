// For tests: the run's console on its screen model alone, shown nowhere, the
// bells it rang counted.
#pragma once

#include "rt/screen_console.h"

namespace quilmb::rt {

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
