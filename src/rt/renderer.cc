// Drawing the screen model with ECMA-48 sequences, the same on every platform
// whose terminal understands them.
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "rt/cp437.h"
#include "rt/renderer.h"

namespace quilmb::rt {

namespace {

constexpr std::string_view kAutowrapOff = "\x1b[?7l";
constexpr std::string_view kAutowrapOn = "\x1b[?7h";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr char kBell = '\a';

std::string cursor_to(TerminalPlace place) {
  return "\x1b[" + std::to_string(place.row) + ";" + std::to_string(place.column) + "H";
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

// Blanks in the terminal's own colours on every cell of the terminal that
// shows no cell of the screen: what lies outside the screen is the shell's,
// cleared. Written out rather than erased by a sequence, which a console that
// keeps the sequences it passes on as text of its own would replay.
std::string blanks_outside(const ScreenView& view) {
  const TerminalSize size = view.size();
  std::vector<bool> covered(static_cast<std::size_t>(size.rows * size.columns));
  for (int row = 1; row <= kScreenHeight; ++row) {
    for (int column = 1; column <= kScreenWidth; ++column) {
      if (const std::optional<TerminalPlace> place = view.place_of(row, column)) {
        covered[static_cast<std::size_t>((place->row - 1) * size.columns + place->column - 1)] =
            true;
      }
    }
  }
  std::string out;
  for (int row = 1; row <= size.rows; ++row) {
    const auto first = covered.begin() + (row - 1) * size.columns;
    for (auto cell = first; cell != first + size.columns;) {
      const auto run_end = std::find(cell, first + size.columns, true);
      if (run_end != cell) {
        if (out.empty()) out += kResetAttributes;
        out += cursor_to({row, static_cast<int>(cell - first) + 1});
        out.append(static_cast<std::size_t>(run_end - cell), ' ');
      }
      cell = std::find(run_end, first + size.columns, false);
    }
  }
  return out;
}

}  // namespace

int ansi_colour(int screen_colour) {
  static constexpr std::array<int, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOrder[static_cast<std::size_t>(screen_colour)];
}

std::string Renderer::draw(const Screen& screen, TerminalSize size, int bells) {
  std::string out;
  const ScreenView view(screen, size);
  const bool repaint = shown_view_ != view;
  if (repaint) {
    out += kAutowrapOff;
    if (const std::string blanks = blanks_outside(view); !blanks.empty()) {
      out += blanks;
      pen_.reset();
      cursor_.reset();
    }
    shown_.assign(kScreenWidth * kScreenHeight, Cell{});
  }
  shown_view_ = view;
  for (int row = 1; row <= kScreenHeight; ++row) {
    for (int column = 1; column <= kScreenWidth; ++column) {
      const std::optional<TerminalPlace> place = view.place_of(row, column);
      if (!place) continue;
      const Cell& cell = screen.cell(row, column);
      Cell& shown = shown_[static_cast<std::size_t>((row - 1) * kScreenWidth + column - 1)];
      if (!repaint && shown == cell) continue;
      if (cursor_ != place) out += cursor_to(*place);
      if (pen_ != cell.attribute) out += rendition(cell.attribute);
      pen_ = cell.attribute;
      append_cp437_glyph(out, cell.byte);
      shown = cell;
      // Past the terminal's last column this names no cell, so it never saves a move.
      cursor_ = TerminalPlace{place->row, place->column + 1};
    }
  }
  out.append(static_cast<std::size_t>(std::max(bells, 0)), kBell);
  if (cursor_ != view.cursor()) out += cursor_to(view.cursor());
  cursor_ = view.cursor();
  return out;
}

std::string Renderer::finish() const {
  if (!shown_view_) return {};
  std::string out = cursor_to(shown_view_->cursor());
  out += kResetAttributes;
  out += kAutowrapOn;
  return out;
}

}  // namespace quilmb::rt
