// The screen drawn on the Windows console: by the ECMA-48 renderer, in UTF-8,
// where the console takes virtual-terminal sequences (Windows 10 and later),
// else with the console's own cell and attribute calls. The console's mode,
// output code page and colours come back at the end (note_drawing_terminal).
#include <algorithm>
#include <vector>

#include "rt/cp437.h"
#include "rt/screen_console.h"
#include "system/descriptor_windows.h"
#include "system/fd_output.h"
#include "system/terminal.h"
#include "system/terminal_console.h"

namespace quilmb::system {

namespace {

constexpr UINT kUtf8 = 65001;
// The screen's blink bit has no meaning on the console, where it would
// brighten the background instead.
constexpr std::uint8_t kColourBits = 0x7F;

class WindowsConsole final : public rt::ScreenConsole {
 public:
  explicit WindowsConsole(int out_fd) : fd_(out_fd), output_(out_fd) {
    note_drawing_terminal(out_fd);
    const HANDLE output = handle_of(out_fd);
    DWORD mode = 0;
    GetConsoleMode(output, &mode);
    sequences_ = SetConsoleMode(
                     output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
                 SetConsoleOutputCP(kUtf8);
    // Drawn by the console's own calls instead, on the console as it was.
    if (!sequences_) {
      note_drawing_terminal(-1);
      note_drawing_terminal(out_fd);
    }
  }

  ~WindowsConsole() override {
    if (sequences_) {
      output_.write(renderer_.finish(screen(), terminal_size(fd_)));
      output_.flush();
    }
    note_drawing_terminal(-1);
  }

  void flush() override { output_.flush(); }

 private:
  void show(const rt::Screen& screen, int bells) override {
    if (sequences_) {
      output_.write(renderer_.draw(screen, terminal_size(fd_), bells));
      output_.flush();
    } else {
      draw_cells(screen, bells);
    }
  }

  // The whole screen in one call, at the top left of the console's window;
  // the part beyond a smaller window is clipped by the console.
  void draw_cells(const rt::Screen& screen, int bells) {
    const HANDLE handle = handle_of(fd_);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(handle, &info)) return;
    std::vector<CHAR_INFO> cells(rt::kScreenWidth * rt::kScreenHeight);
    for (int row = 1; row <= rt::kScreenHeight; ++row) {
      for (int column = 1; column <= rt::kScreenWidth; ++column) {
        const rt::Cell& cell = screen.cell(row, column);
        CHAR_INFO& shown =
            cells[static_cast<std::size_t>((row - 1) * rt::kScreenWidth + column - 1)];
        shown.Char.UnicodeChar = static_cast<WCHAR>(rt::cp437_code_point(cell.byte));
        shown.Attributes = cell.attribute & kColourBits;
      }
    }
    const SHORT left = info.srWindow.Left;
    const SHORT top = info.srWindow.Top;
    SMALL_RECT area{left, top, static_cast<SHORT>(left + rt::kScreenWidth - 1),
                    static_cast<SHORT>(top + rt::kScreenHeight - 1)};
    WriteConsoleOutputW(handle, cells.data(), COORD{rt::kScreenWidth, rt::kScreenHeight},
                        COORD{0, 0}, &area);
    for (int bell = 0; bell < bells; ++bell) {
      DWORD written = 0;
      WriteConsoleW(handle, L"\a", 1, &written, nullptr);
    }
    // A pending wrap shows in column 80.
    const int column = std::min(screen.cursor_column(), rt::kScreenWidth);
    SetConsoleCursorPosition(handle, COORD{static_cast<SHORT>(left + column - 1),
                                           static_cast<SHORT>(top + screen.cursor_row() - 1)});
    SetConsoleTextAttribute(handle, screen.attribute() & kColourBits);
  }

  int fd_;
  FdOutput output_;
  rt::Renderer renderer_;
  bool sequences_ = false;
};

}  // namespace

std::unique_ptr<rt::Console> make_terminal_console(int out_fd) {
  return std::make_unique<WindowsConsole>(out_fd);
}

}  // namespace quilmb::system
