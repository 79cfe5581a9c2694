// The console of a run whose standard output is a terminal.
#pragma once

#include <memory>

#include "rt/console.h"
#include "system/terminal.h"

namespace quilmb::system {

// The screen on the terminal at out_fd, drawn after every operation and laid
// out for the terminal's size at each draw (rt::ScreenView). Its end leaves
// the screen as it is, with the cursor at the screen's cursor and the
// terminal's attributes and autowrap restored for the shell.
std::unique_ptr<rt::Console> make_terminal_console(int out_fd);

// That console drawn with ECMA-48 sequences, holding the terminal until its
// end: every console on POSIX, and on a Windows console that takes them.
std::unique_ptr<rt::Console> make_renderer_console(int out_fd,
                                                   std::unique_ptr<DrawingTerminal> terminal);

}  // namespace quilmb::system
