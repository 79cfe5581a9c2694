// The size of the terminal a screen is shown on, in character cells.
#pragma once

#include "rt/screen.h"

namespace quilmb::rt {

struct TerminalSize {
  int rows = kScreenHeight;
  int columns = kScreenWidth;
  bool operator==(const TerminalSize&) const = default;
};

}  // namespace quilmb::rt
