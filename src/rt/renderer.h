// The screen model drawn with ECMA-48 sequences, for a terminal of a given size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rt/screen.h"

namespace quilmb::rt {

struct TerminalSize {
  int rows = kScreenHeight;
  int columns = kScreenWidth;
  bool operator==(const TerminalSize&) const = default;
};

// The ANSI colour number, 0 to 7, of a screen colour (black, blue, green,
// cyan, red, magenta, brown, grey), 0 to 7.
int ansi_colour(int screen_colour);

// Turns screen states into the bytes that show them. It remembers what it has
// sent, so each draw sends only the cells that changed; cells beyond the
// terminal's size are never sent, and autowrap is off so nothing scrolls.
class Renderer {
 public:
  // Every cell within the size on the first draw and after a change of size,
  // only the changed ones otherwise; then one BEL for each bell and the
  // cursor at the screen's cursor. The size must be at least 1 x 1.
  std::string draw(const Screen& screen, TerminalSize size, int bells = 0);
  // Hands the terminal back to the shell: cursor at the screen's cursor,
  // attributes reset, autowrap on. Nothing when nothing was ever drawn.
  std::string finish(const Screen& screen, TerminalSize size) const;

 private:
  struct Position {
    int row = 0;  // 0: not known
    int column = 0;
    bool operator==(const Position&) const = default;
  };
  static Position visible_cursor(const Screen& screen, TerminalSize visible);

  std::vector<Cell> shown_;  // empty before the first draw
  TerminalSize shown_size_;
  std::optional<std::uint8_t> pen_;  // the attribute the terminal draws in
  Position cursor_;
};

}  // namespace quilmb::rt
