// Where the cells of the 80 x 25 screen stand on a terminal of any size. A
// terminal of at least 80 x 25 shows the screen at its top left as it is. A
// narrower one folds each row at its width as often as the row's text needs
// (the blanks at a row's end need none), so that a report line stays whole. A
// shorter one shows the last lines that hold text or the cursor, as a terminal
// that scrolled would, but never starts below the cursor's line.
#pragma once

#include <array>
#include <optional>

#include "rt/screen.h"
#include "rt/terminal_size.h"

namespace quilmb::rt {

struct TerminalPlace {
  int row = 1;
  int column = 1;
  bool operator==(const TerminalPlace&) const = default;
};

class ScreenView {
 public:
  // The size must be at least 1 x 1.
  ScreenView(const Screen& screen, TerminalSize size);

  TerminalSize size() const { return size_; }
  // Where the terminal shows the screen's cell; nullopt where it does not: a
  // blank past the folded parts of its row, or a line above or below the terminal.
  std::optional<TerminalPlace> place_of(int row, int column) const;
  // Where the terminal shows the screen's cursor; a pending wrap shows in column 80.
  TerminalPlace cursor() const { return cursor_; }

  // The same cells in the same places; the cursor may differ.
  bool operator==(const ScreenView& other) const {
    return size_ == other.size_ && first_line_ == other.first_line_ && parts_ == other.parts_;
  }

 private:
  TerminalSize size_;
  // For each row of the screen, the terminal row of its first part (0 or
  // less: above the terminal) and how many parts it is folded into.
  std::array<int, kScreenHeight> first_line_{};
  std::array<int, kScreenHeight> parts_{};
  TerminalPlace cursor_;
};

}  // namespace quilmb::rt
