// The console of a run whose standard output is a terminal.
#pragma once

#include <memory>

#include "rt/console.h"

namespace quilmb::system {

// The screen on the terminal at out_fd, drawn after every operation. Its end
// leaves the screen as it is, with the cursor at the screen's cursor and the
// terminal's attributes and autowrap restored for the shell.
std::unique_ptr<rt::Console> make_terminal_console(int out_fd);

}  // namespace quilmb::system
