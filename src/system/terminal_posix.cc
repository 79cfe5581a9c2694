// The terminal on a POSIX system: its size, the key wait through termios, and
// the terminal noted for a signal handler.
#include "system/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace quilmb::system {

namespace {

volatile std::sig_atomic_t drawing_fd = -1;

}  // namespace

rt::TerminalSize terminal_size(int fd) {
  winsize window{};
  if (ioctl(fd, TIOCGWINSZ, &window) != 0 || window.ws_row == 0 || window.ws_col == 0) {
    return {};
  }
  return {window.ws_row, window.ws_col};
}

bool is_terminal(int fd) { return isatty(fd) == 1; }

DrawingTerminal::DrawingTerminal(int fd) noexcept { drawing_fd = fd; }

// The console has finished its drawing by then, attributes and autowrap included.
DrawingTerminal::~DrawingTerminal() { drawing_fd = -1; }

void restore_terminal_after_signal() noexcept {
  static constexpr char kRestore[] = "\x1b[0m\x1b[?7h";
  const int fd = drawing_fd;
  if (fd >= 0 && write(fd, kRestore, sizeof kRestore - 1) < 0) {
    // Nothing more can be done from a signal handler.
  }
}

void wait_for_key(int in_fd) {
  tcflush(in_fd, TCIFLUSH);
  termios saved{};
  const bool have_modes = tcgetattr(in_fd, &saved) == 0;
  if (have_modes) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(in_fd, TCSAFLUSH, &raw);
  }
  char key = 0;
  while (read(in_fd, &key, 1) < 0 && errno == EINTR) {
  }
  // The rest of a key that sends several bytes must not reach the shell.
  if (have_modes) tcsetattr(in_fd, TCSAFLUSH, &saved);
}

}  // namespace quilmb::system
