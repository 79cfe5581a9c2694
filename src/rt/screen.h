// The 80 x 25 text screen: cells of a code page 437 byte and a colour
// attribute, current colours, cursor with pending wrap, and a scrolling area
// of rows 1 to 24. This model is the truth; the terminal only shows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quilmb::rt {

inline constexpr int kScreenWidth = 80;
inline constexpr int kScreenHeight = 25;

struct Cell {
  std::uint8_t byte = 32;
  // 16 x background + text colour, plus 128 when blinking.
  std::uint8_t attribute = 7;
  bool operator==(const Cell&) const = default;
};

// Illegal function call unless text is 0..31 and background 0..15.
void check_colours(int text, int background);
// Illegal function call unless row is 1..25 and column 1..80.
void check_position(int row, int column);
// Whether a text of `length` bytes written from `column` stays on its row
// (a column past 80 has no room left); 256 bytes or more never fit.
bool text_fits(std::size_t length, int column);

class Screen {
 public:
  Screen();

  void clear_screen();
  // text 0..31, background 0..15; Illegal function call otherwise.
  void set_colours(int text, int background);
  // row 1..25, column 1..80; Illegal function call otherwise.
  void move_cursor(int row, int column);
  void write_text(std::string_view bytes);
  void end_line();
  // Bytes written to standard output while it is the screen (the error
  // report): CR and LF move the cursor, other bytes take the colours their
  // cells already hold.
  void write_stdout(std::string_view bytes);

  const Cell& cell(int row, int column) const;  // 1-based
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }  // kScreenWidth + 1: pending wrap
  std::uint8_t attribute() const { return attribute_; }
  // Bells rung since the last call; the terminal sounds them.
  int take_bells();

 private:
  Cell& at(int row, int column);
  void write_byte(std::uint8_t byte);
  void show(std::uint8_t byte);
  void tab();
  // Down one row keeping the column; rows 24 and 25 scroll rows 1..24 instead.
  void next_row(std::uint8_t blank_attribute);
  void drop_pending_wrap();

  std::array<Cell, kScreenWidth * kScreenHeight> cells_{};
  int row_ = 1;
  int column_ = 1;
  std::uint8_t attribute_ = 7;
  int bells_ = 0;
};

}  // namespace quilmb::rt
