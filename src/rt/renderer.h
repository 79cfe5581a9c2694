// The screen model drawn with ECMA-48 sequences, for a terminal of a given size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rt/screen.h"
#include "rt/screen_view.h"
#include "rt/terminal_size.h"

namespace quilmb::rt {

// The ANSI colour number, 0 to 7, of a screen colour (black, blue, green,
// cyan, red, magenta, brown, grey), 0 to 7.
int ansi_colour(int screen_colour);

// Turns screen states into the bytes that show them, laid out on the terminal
// by ScreenView. It remembers what it has sent, so each draw sends only the
// cells that changed; autowrap is off, so nothing scrolls.
class Renderer {
 public:
  // While the view stays the same, only the changed cells. On the first draw
  // and whenever the view changes (the terminal's size, a row folded anew),
  // the whole terminal is cleared, so that nothing shown before stays beside
  // or below the screen, and every cell the view shows is drawn. Then one BEL
  // for each bell and the cursor at the view's cursor.
  std::string draw(const Screen& screen, TerminalSize size, int bells = 0);
  // Hands the terminal back to the shell: cursor at the last draw's cursor,
  // attributes reset, autowrap on. Nothing when nothing was ever drawn.
  std::string finish() const;

 private:
  std::vector<Cell> shown_;              // by the screen's cells
  std::optional<ScreenView> shown_view_;  // none before the first draw
  std::optional<std::uint8_t> pen_;      // the attribute the terminal draws in
  std::optional<TerminalPlace> cursor_;  // none when not known
};

}  // namespace quilmb::rt
