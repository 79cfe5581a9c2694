// quilmb: reads QUILMB.CFG, counts the board's users by the days since their
// last call and writes the ANSI and plain bulletins. Arguments are ignored.
#include <unistd.h>

#include <memory>
#include <new>

#include "rt/breaks.h"
#include "rt/console.h"
#include "rt/error.h"
#include "rt/output.h"
#include "rt/terminal.h"
#include "rt/termination.h"
#include "stats/run.h"

int main() {
  using namespace quilmb;
  const rt::BreakGuard breaks;
  const bool on_screen = rt::is_terminal(STDOUT_FILENO);
  const bool interactive = on_screen && rt::is_terminal(STDIN_FILENO);
  rt::FdOutput standard_output(STDOUT_FILENO);
  const std::unique_ptr<rt::Console> console = on_screen
                                                   ? rt::make_terminal_console(STDOUT_FILENO)
                                                   : rt::make_stream_console(standard_output);
  try {
    stats::run(*console);
    return rt::normal_end(*console);
  } catch (const rt::RunError& error) {
    return rt::stop_with_error(*console, error, interactive);
  } catch (const std::bad_alloc&) {
    return rt::stop_with_error(*console, rt::RunError(rt::kOutOfStringSpace), interactive);
  }
}
