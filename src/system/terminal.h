// The terminal that shows the text screen: its size, the key wait at the end
// of an error report, and its state after a signal. Nothing else in the
// program talks to the terminal.
#pragma once

#include "rt/renderer.h"

namespace quilmb::system {

// The size of the terminal on fd; 80 x 25 when it cannot tell.
rt::TerminalSize terminal_size(int fd);

bool is_terminal(int fd);

// Discards the keys typed so far, then waits for one key, read without echo
// and with Ctrl-C as an ordinary key; the end of input also ends the wait.
// The terminal's modes come back afterwards, and nothing typed is left over.
void wait_for_key(int in_fd);

// The terminal a console draws on, from its start, and -1 from its end, so
// that a run ended by a signal can hand it back as the normal end does. On
// Windows the console's mode, output code page and colours are kept when it
// is noted and given back at its end.
void note_drawing_terminal(int fd) noexcept;
// Hands the noted terminal back: on POSIX attributes reset and autowrap on,
// on Windows the console as it was. Async-signal-safe.
void restore_terminal_after_signal() noexcept;

}  // namespace quilmb::system
