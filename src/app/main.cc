// quilmb: reads QUILMB.CFG, counts the board's users by the days since their
// last call and writes the ANSI and plain bulletins. --version, --help and
// --check are the only arguments it heeds; any other option stops it.
#include <unistd.h>

#include <memory>
#include <new>
#include <span>

#include "app/run.h"
#include "app/termination.h"
#include "check/check.h"
#include "cli/options.h"
#include "rt/error.h"
#include "system/breaks.h"
#include "system/fd_output.h"
#include "system/terminal.h"
#include "system/terminal_console.h"

namespace {

int run_board() {
  using namespace quilmb;
  const rt::BreakGuard breaks;
  const bool explain = rt::explains_on_standard_error();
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
    return rt::stop_with_error(*console, error, interactive, explain);
  } catch (const std::bad_alloc&) {
    return rt::stop_with_error(*console, rt::RunError(rt::kOutOfStringSpace), interactive,
                               explain);
  }
}

int show(std::string_view text) {
  quilmb::rt::FdOutput standard_output(STDOUT_FILENO);
  standard_output.write(text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using quilmb::cli::Mode;
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  const quilmb::cli::Request request = quilmb::cli::request_of(arguments);
  switch (request.mode) {
    case Mode::kMisused: {
      quilmb::rt::FdOutput standard_error(STDERR_FILENO);
      standard_error.write(request.complaint);
      return quilmb::cli::kUsageStatus;
    }
    case Mode::kVersion: return show(quilmb::cli::version_text(QUILMB_VERSION));
    case Mode::kHelp: return show(quilmb::cli::help_text());
    case Mode::kCheck: {
      quilmb::rt::FdOutput standard_output(STDOUT_FILENO);
      try {
        return quilmb::check::check_board(standard_output);
      } catch (const std::bad_alloc&) {
        return quilmb::rt::kOutOfStringSpace;
      }
    }
    case Mode::kRun: break;
  }
  return run_board();
}
