// The terminal that shows the text screen: its size, the key wait at the end
// of an error report, and its state while a console draws on it. Nothing else
// in the program talks to the terminal.
#pragma once

#include "rt/terminal_size.h"

namespace quilmb::system {

// The size of the terminal on fd; 80 x 25 when it cannot tell.
rt::TerminalSize terminal_size(int fd);

bool is_terminal(int fd);

// Discards the keys typed so far, then waits for one key, read without echo
// and with Ctrl-C as an ordinary key; the end of input also ends the wait.
// The terminal's modes come back afterwards, and nothing typed is left over.
void wait_for_key(int in_fd);

// The terminal at fd while a console draws on it, one at a time. It is noted,
// so that a run ended by a signal hands it back as the normal end does, and
// made ready: a Windows console keeps its mode, output code page and colours
// and takes virtual-terminal sequences in UTF-8 where it can (Windows 10 and
// later). Its end gives the Windows console back as it was.
class DrawingTerminal {
 public:
  explicit DrawingTerminal(int fd) noexcept;
  ~DrawingTerminal();
  DrawingTerminal(const DrawingTerminal&) = delete;
  DrawingTerminal& operator=(const DrawingTerminal&) = delete;

  // Whether it draws ECMA-48 sequences (always on POSIX).
  bool takes_sequences() const { return takes_sequences_; }

 private:
  bool takes_sequences_ = true;
};

// Hands the terminal being drawn on back: on POSIX attributes reset and
// autowrap on, on Windows the console as it was. Async-signal-safe.
void restore_terminal_after_signal() noexcept;

}  // namespace quilmb::system
