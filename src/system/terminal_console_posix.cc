// A POSIX terminal takes ECMA-48 sequences.
#include "system/terminal_console.h"

namespace quilmb::system {

std::unique_ptr<rt::Console> make_terminal_console(int out_fd) {
  return make_renderer_console(out_fd, std::make_unique<DrawingTerminal>(out_fd));
}

}  // namespace quilmb::system
