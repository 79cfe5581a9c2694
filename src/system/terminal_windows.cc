// The Windows console as the terminal: its window's size, the key wait read
// from the console input, and the console's state kept while a run draws on
// it, given back at the end or from a console event that ends the run.
#include <atomic>

#include "system/descriptor_windows.h"
#include "system/terminal.h"

namespace quilmb::system {

namespace {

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

void give_back(const ConsoleState& state) {
  SetConsoleMode(state.output, state.mode);
  if (state.code_page != 0) SetConsoleOutputCP(state.code_page);
  SetConsoleTextAttribute(state.output, state.attributes);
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

void note_drawing_terminal(int fd) noexcept {
  if (fd < 0) {
    restore_terminal_after_signal();
    return;
  }
  ConsoleState before;
  before.output = handle_of(fd);
  GetConsoleMode(before.output, &before.mode);
  before.code_page = GetConsoleOutputCP();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(before.output, &info)) before.attributes = info.wAttributes;
  state_before = before;
  drawing = true;
}

void restore_terminal_after_signal() noexcept {
  if (drawing.exchange(false)) give_back(state_before);
}

}  // namespace quilmb::system
