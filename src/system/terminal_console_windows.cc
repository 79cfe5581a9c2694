// The screen drawn on the Windows console: by the ECMA-48 renderer, in UTF-8,
// where the console takes virtual-terminal sequences (Windows 10 and later),
// else with the console's own cell and attribute calls. The console's mode,
// output code page and colours come back at the end (DrawingTerminal).
#include <vector>

#include "rt/cp437.h"
#include "rt/screen_console.h"
#include "rt/screen_view.h"
#include "system/descriptor_windows.h"
#include "system/terminal_console.h"

namespace quilmb::system {

namespace {

// The screen's blink bit has no meaning on the console, where it would
// brighten the background instead.
constexpr std::uint8_t kColourBits = 0x7F;

// The whole window at every show, laid out as the renderer lays it out: the
// screen's cells where the view puts them, blanks in the console's own colours
// everywhere else, so that nothing shown before stays beside or below it.
class CellConsole final : public rt::ScreenConsole {
 public:
  CellConsole(int out_fd, std::unique_ptr<DrawingTerminal> terminal)
      : terminal_(std::move(terminal)), fd_(out_fd) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(handle_of(fd_), &info)) outside_ = info.wAttributes;
  }

  void flush() override {}

 private:
  void show(const rt::Screen& screen, int bells) override {
    const HANDLE handle = handle_of(fd_);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(handle, &info)) return;
    const rt::ScreenView view(screen, terminal_size(fd_));
    const rt::TerminalSize size = view.size();
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = outside_;
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(size.rows * size.columns), blank);
    for (int row = 1; row <= rt::kScreenHeight; ++row) {
      for (int column = 1; column <= rt::kScreenWidth; ++column) {
        const std::optional<rt::TerminalPlace> place = view.place_of(row, column);
        if (!place) continue;
        const rt::Cell& cell = screen.cell(row, column);
        CHAR_INFO& shown =
            cells[static_cast<std::size_t>((place->row - 1) * size.columns + place->column - 1)];
        shown.Char.UnicodeChar = static_cast<WCHAR>(rt::cp437_code_point(cell.byte));
        shown.Attributes = cell.attribute & kColourBits;
      }
    }
    const SHORT left = info.srWindow.Left;
    const SHORT top = info.srWindow.Top;
    SMALL_RECT area{left, top, static_cast<SHORT>(left + size.columns - 1),
                    static_cast<SHORT>(top + size.rows - 1)};
    WriteConsoleOutputW(handle, cells.data(),
                        COORD{static_cast<SHORT>(size.columns), static_cast<SHORT>(size.rows)},
                        COORD{0, 0}, &area);
    for (int bell = 0; bell < bells; ++bell) {
      DWORD written = 0;
      WriteConsoleW(handle, L"\a", 1, &written, nullptr);
    }
    const rt::TerminalPlace cursor = view.cursor();
    SetConsoleCursorPosition(handle, COORD{static_cast<SHORT>(left + cursor.column - 1),
                                           static_cast<SHORT>(top + cursor.row - 1)});
    SetConsoleTextAttribute(handle, screen.attribute() & kColourBits);
  }

  std::unique_ptr<DrawingTerminal> terminal_;
  int fd_;
  WORD outside_ = 7;  // the console's colours before the run
};

}  // namespace

std::unique_ptr<rt::Console> make_terminal_console(int out_fd) {
  auto terminal = std::make_unique<DrawingTerminal>(out_fd);
  if (terminal->takes_sequences()) return make_renderer_console(out_fd, std::move(terminal));
  return std::make_unique<CellConsole>(out_fd, std::move(terminal));
}

}  // namespace quilmb::system
