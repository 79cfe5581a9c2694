#include "rt/screen_view.h"

#include <algorithm>
#include <cstddef>

namespace quilmb::rt {

namespace {

constexpr std::uint8_t kBlank = 32;

// The columns a row needs shown: up to its last byte that is not a blank, and
// on the cursor's row up to the cursor.
int used_width(const Screen& screen, int row, int cursor_column) {
  int used = screen.cursor_row() == row ? cursor_column : 0;
  for (int column = kScreenWidth; column > used; --column) {
    if (screen.cell(row, column).byte != kBlank) return column;
  }
  return used;
}

std::size_t at(int row) { return static_cast<std::size_t>(row - 1); }

}  // namespace

ScreenView::ScreenView(const Screen& screen, TerminalSize size) : size_(size) {
  const int cursor_column = std::min(screen.cursor_column(), kScreenWidth);
  // Lines counted from the screen's top, before the terminal's rows are chosen.
  int line = 1;
  int last_needed_line = 0;
  for (int row = 1; row <= kScreenHeight; ++row) {
    const int used = used_width(screen, row, cursor_column);
    first_line_[at(row)] = line;
    parts_[at(row)] = std::max(1, (used + size.columns - 1) / size.columns);
    line += parts_[at(row)];
    if (used > 0) last_needed_line = line - 1;
  }
  const int cursor_line =
      first_line_[at(screen.cursor_row())] + (cursor_column - 1) / size.columns;
  const int top = std::min(cursor_line, std::max(1, last_needed_line - size.rows + 1));
  for (int& first : first_line_) first -= top - 1;
  cursor_ = {cursor_line - top + 1, (cursor_column - 1) % size.columns + 1};
}

std::optional<TerminalPlace> ScreenView::place_of(int row, int column) const {
  const int part = (column - 1) / size_.columns;
  const int line = first_line_[at(row)] + part;
  if (part >= parts_[at(row)] || line < 1 || line > size_.rows) return std::nullopt;
  return TerminalPlace{line, (column - 1) % size_.columns + 1};
}

}  // namespace quilmb::rt
