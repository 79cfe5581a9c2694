// Drawing the screen model with ECMA-48 sequences, the same on every platform
// whose terminal understands them.
#include <algorithm>
#include <array>
#include <string_view>

#include "rt/cp437.h"
#include "rt/renderer.h"

namespace quilmb::rt {

namespace {

constexpr std::string_view kAutowrapOff = "\x1b[?7l";
constexpr std::string_view kAutowrapOn = "\x1b[?7h";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr char kBell = '\a';

std::string cursor_to(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// A complete rendition, so nothing of the previous one survives.
std::string rendition(std::uint8_t attribute) {
  const int text = attribute & 0x0F;
  const int background = attribute >> 4 & 0x07;
  std::string sgr = "\x1b[0;";
  if (text >= 8) sgr += "1;";
  sgr += std::to_string(30 + ansi_colour(text % 8)) + ";";
  sgr += std::to_string(40 + ansi_colour(background));
  if (attribute & 0x80) sgr += ";5";
  return sgr + "m";
}

TerminalSize visible_part(TerminalSize size) {
  return {std::min(size.rows, kScreenHeight), std::min(size.columns, kScreenWidth)};
}

}  // namespace

int ansi_colour(int screen_colour) {
  static constexpr std::array<int, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOrder[static_cast<std::size_t>(screen_colour)];
}

// A pending wrap shows in column 80; a small terminal shows its last row or column.
Renderer::Position Renderer::visible_cursor(const Screen& screen, TerminalSize visible) {
  return {std::min(screen.cursor_row(), visible.rows),
          std::min(screen.cursor_column(), visible.columns)};
}

std::string Renderer::draw(const Screen& screen, TerminalSize size, int bells) {
  std::string out;
  const bool repaint = shown_.empty() || size != shown_size_;
  if (repaint) {
    shown_.assign(kScreenWidth * kScreenHeight, Cell{});
    shown_size_ = size;
    out += kAutowrapOff;
  }
  const TerminalSize visible = visible_part(size);
  for (int row = 1; row <= visible.rows; ++row) {
    for (int column = 1; column <= visible.columns; ++column) {
      const Cell& cell = screen.cell(row, column);
      Cell& shown = shown_[static_cast<std::size_t>((row - 1) * kScreenWidth + column - 1)];
      if (!repaint && shown == cell) continue;
      if (cursor_ != Position{row, column}) out += cursor_to(row, column);
      if (pen_ != cell.attribute) out += rendition(cell.attribute);
      pen_ = cell.attribute;
      append_cp437_glyph(out, cell.byte);
      shown = cell;
      // Past the last column this names no cell, so it never saves a move.
      cursor_ = Position{row, column + 1};
    }
  }
  out.append(static_cast<std::size_t>(std::max(bells, 0)), kBell);
  const Position target = visible_cursor(screen, visible);
  if (cursor_ != target) out += cursor_to(target.row, target.column);
  cursor_ = target;
  return out;
}

std::string Renderer::finish(const Screen& screen, TerminalSize size) const {
  if (shown_.empty()) return {};
  const Position cursor = visible_cursor(screen, visible_part(size));
  std::string out = cursor_to(cursor.row, cursor.column);
  out += kResetAttributes;
  out += kAutowrapOn;
  return out;
}

}  // namespace quilmb::rt
