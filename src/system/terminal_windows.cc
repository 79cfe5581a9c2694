// The Windows console as the terminal: its window's size, the key wait read
// from the console input, and the console's state kept while a run draws on
// it, given back at the end or from a console event that ends the run.
#include <atomic>

#include "system/descriptor_windows.h"
#include "system/terminal.h"

namespace quilmb::system {

namespace {

constexpr UINT kUtf8 = 65001;

bool is_modifier(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
         key == VK_NUMLOCK || key == VK_SCROLL;
}

// What the console had before the run drew on it.
struct ConsoleState {
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  UINT code_page = 0;
  WORD attributes = 7;
};

ConsoleState state_before;
std::atomic<bool> drawing = false;

// By the console's end or by a console event that ends the run, whichever
// comes first.
void give_back_once() noexcept {
  if (!drawing.exchange(false)) return;
  SetConsoleMode(state_before.output, state_before.mode);
  if (state_before.code_page != 0) SetConsoleOutputCP(state_before.code_page);
  SetConsoleTextAttribute(state_before.output, state_before.attributes);
}

}  // namespace

rt::TerminalSize terminal_size(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handle_of(fd), &info)) return {};
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (rows <= 0 || columns <= 0) return {};
  return {rows, columns};
}

// A console handle, as opposed to a file, a pipe or the NUL device.
bool is_terminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(handle_of(fd), &mode) != 0;
}

// Without processed input Ctrl-C is read as a key; reading input records
// echoes nothing.
void wait_for_key(int in_fd) {
  const HANDLE input = handle_of(in_fd);
  FlushConsoleInputBuffer(input);
  DWORD saved = 0;
  const bool have_mode = GetConsoleMode(input, &saved) != 0;
  if (have_mode) SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !is_modifier(record.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  // The key's release and anything typed after it must not reach the shell.
  FlushConsoleInputBuffer(input);
  if (have_mode) SetConsoleMode(input, saved);
}

DrawingTerminal::DrawingTerminal(int fd) noexcept {
  ConsoleState before;
  before.output = handle_of(fd);
  GetConsoleMode(before.output, &before.mode);
  before.code_page = GetConsoleOutputCP();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(before.output, &info)) before.attributes = info.wAttributes;
  state_before = before;
  drawing = true;
  takes_sequences_ =
      SetConsoleMode(before.output,
                     before.mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
      SetConsoleOutputCP(kUtf8);
  // Drawn by the console's own calls instead, in the console's own mode.
  if (!takes_sequences_) SetConsoleMode(before.output, before.mode);
}

DrawingTerminal::~DrawingTerminal() { give_back_once(); }

void restore_terminal_after_signal() noexcept { give_back_once(); }

}  // namespace quilmb::system
