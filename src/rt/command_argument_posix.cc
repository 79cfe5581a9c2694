/*
 * Makes POSIX quoting the choice for commands suggested on this platform.
 */
#include "rt/command_argument.h"

namespace quilmb::rt {

CommandShell command_shell() { return CommandShell::kPosix; }

}  // namespace quilmb::rt
