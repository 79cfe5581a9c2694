#include "rt/screen.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "rt/error.h"

namespace quilmb::rt {

namespace {

constexpr int kLastScrollRow = kScreenHeight - 1;
constexpr int kTabWidth = 8;
constexpr std::size_t kNeverFits = 256;
constexpr std::uint8_t kBlank = 32;

enum ControlByte : std::uint8_t {
  kBell = 7,
  kTab = 9,
  kLineFeed = 10,
  kHome = 11,
  kFormFeed = 12,
  kCarriageReturn = 13,
  kCursorRight = 28,
  kCursorLeft = 29,
  kCursorUp = 30,
  kCursorDown = 31,
};

std::size_t index(int row, int column) {
  return static_cast<std::size_t>((row - 1) * kScreenWidth + column - 1);
}

std::uint8_t attribute_of(int text, int background) {
  const int blink = text >= 16 ? 128 : 0;
  return static_cast<std::uint8_t>(16 * (background % 8) + text % 16 + blink);
}

}  // namespace

void check_colours(int text, int background) {
  if (text < 0 || text > 31 || background < 0 || background > 15) {
    fail(kIllegalFunctionCall, Operation::kConsole);
  }
}

void check_position(int row, int column) {
  if (row < 1 || row > kScreenHeight || column < 1 || column > kScreenWidth) {
    fail(kIllegalFunctionCall, Operation::kConsole);
  }
}

bool text_fits(std::size_t length, int column) {
  const int left = std::max(kScreenWidth - column + 1, 0);
  return length < kNeverFits && length <= static_cast<std::size_t>(left);
}

Screen::Screen() = default;

void Screen::clear_screen() {
  cells_.fill(Cell{kBlank, attribute_});
  row_ = 1;
  column_ = 1;
}

void Screen::set_colours(int text, int background) {
  check_colours(text, background);
  attribute_ = attribute_of(text, background);
}

void Screen::move_cursor(int row, int column) {
  check_position(row, column);
  row_ = row;
  column_ = column;
}

void Screen::write_text(std::string_view bytes) {
  if (!text_fits(bytes.size(), column_) && column_ != 1) end_line();
  for (const char byte : bytes) write_byte(static_cast<std::uint8_t>(byte));
}

void Screen::end_line() {
  next_row(attribute_);
  column_ = 1;
}

// The report path of the operating system: CR and LF move the cursor
// separately, and a scroll blanks row 24 in the colours of the cell under the
// cursor, since the report never uses the current colours.
void Screen::write_stdout(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    const std::uint8_t under_cursor = at(row_, std::min(column_, kScreenWidth)).attribute;
    if (byte == kCarriageReturn) {
      column_ = 1;
    } else if (byte == kLineFeed) {
      next_row(under_cursor);  // a pending wrap stays pending
    } else {
      if (column_ > kScreenWidth) {
        next_row(under_cursor);
        column_ = 1;
      }
      at(row_, column_).byte = byte;
      ++column_;
    }
  }
}

const Cell& Screen::cell(int row, int column) const {
  return cells_[index(row, column)];
}

Cell& Screen::at(int row, int column) {
  return cells_[index(row, column)];
}

int Screen::take_bells() {
  return std::exchange(bells_, 0);
}

// A pending wrap is resolved by a line end only before a byte that puts
// something in a cell (a shown byte or a tab); a line end at pending wrap is a
// single line end. The cursor moves first drop a pending wrap and then stay on
// the screen: right stops at column 80, left at 1, up at row 1, down at row 24
// (it never scrolls, and does nothing on row 25). A bell leaves the cursor be.
void Screen::write_byte(std::uint8_t byte) {
  switch (byte) {
    case kBell: ++bells_; break;
    case kTab: tab(); break;
    case kLineFeed:
    case kCarriageReturn: end_line(); break;
    case kHome: move_cursor(1, 1); break;
    case kFormFeed: clear_screen(); break;
    case kCursorRight:
      drop_pending_wrap();
      column_ = std::min(column_ + 1, kScreenWidth);
      break;
    case kCursorLeft:
      drop_pending_wrap();
      column_ = std::max(column_ - 1, 1);
      break;
    case kCursorUp:
      drop_pending_wrap();
      row_ = std::max(row_ - 1, 1);
      break;
    case kCursorDown:
      drop_pending_wrap();
      if (row_ < kLastScrollRow) ++row_;
      break;
    default: show(byte); break;
  }
}

void Screen::show(std::uint8_t byte) {
  if (column_ > kScreenWidth) end_line();
  at(row_, column_) = Cell{byte, attribute_};
  ++column_;
}

void Screen::tab() {
  if (column_ > kScreenWidth) end_line();
  const int stop = (column_ - 1) / kTabWidth * kTabWidth + kTabWidth + 1;
  while (column_ < stop) show(kBlank);
}

void Screen::next_row(std::uint8_t blank_attribute) {
  if (row_ < kLastScrollRow) {
    ++row_;
    return;
  }
  const auto row_start = [this](int row) {
    return cells_.begin() + (row - 1) * kScreenWidth;
  };
  std::copy(row_start(2), row_start(kLastScrollRow + 1), row_start(1));
  std::fill(row_start(kLastScrollRow), row_start(kLastScrollRow + 1),
            Cell{kBlank, blank_attribute});
  row_ = kLastScrollRow;
}

void Screen::drop_pending_wrap() {
  column_ = std::min(column_, kScreenWidth);
}

}  // namespace quilmb::rt
