// A terminal emulator screen for tests: bytes in, cells out. Shared by the
// renderer's unit tests and the pseudo-terminal harness, so header-only.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "rt/utf8.h"

namespace quilmb::testing {

// One cell as the emulator holds it. Colours are ANSI indexes 0..7 (bright
// text arrives as bold), -1 for the terminal's default colour.
struct TerminalCell {
  std::string glyph;  // UTF-8; an untouched cell reads as a blank
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
};

class VtermScreen {
 public:
  VtermScreen(int rows, int columns)
      : vterm_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_reset(screen_, 1);
    callbacks_.bell = &count_bell;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
  }
  ~VtermScreen() { vterm_free(vterm_); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes) {
    vterm_input_write(vterm_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }

  // What a shell leaves on a terminal: every cell written, on blue, the
  // cursor in the last row.
  void fill_with_old_text() {
    for (int row = 1; row <= rows_; ++row) {
      feed("\x1b[44m\x1b[" + std::to_string(row) + ";1H" + std::string(columns_, 'o'));
    }
    feed("\x1b[0m\x1b[" + std::to_string(rows_) + ";1H");
  }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int bells() const { return bells_; }

  // 1-based, like the screen it shows.
  TerminalCell cell(int row, int column) const {
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
    TerminalCell cell;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
      rt::append_utf8(cell.glyph, raw.chars[i]);
    }
    if (cell.glyph.empty()) cell.glyph.push_back(' ');
    cell.fg = colour_index(raw.fg, VTERM_COLOR_IS_DEFAULT_FG(&raw.fg));
    cell.bg = colour_index(raw.bg, VTERM_COLOR_IS_DEFAULT_BG(&raw.bg));
    cell.bold = raw.attrs.bold;
    cell.blink = raw.attrs.blink;
    return cell;
  }

  std::string row_text(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) text += cell(row, column).glyph;
    return text;
  }

  int cursor_row() const { return cursor().row + 1; }
  int cursor_column() const { return cursor().col + 1; }

 private:
  static int count_bell(void* user) {
    ++static_cast<VtermScreen*>(user)->bells_;
    return 1;
  }

  static int colour_index(const VTermColor& colour, bool is_default) {
    if (is_default || !VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    return colour.indexed.idx;
  }

  VTermPos cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position;
  }

  VTerm* vterm_;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int rows_;
  int columns_;
  int bells_ = 0;
};

}  // namespace quilmb::testing
