// quilmb: reads QUILMB.CFG, counts the board's users by the days since their
// last call and writes the ANSI and plain bulletins. It heeds the options
// cli::request_of knows (the modes, the board's place, -q and --log); any
// other option stops it.
#include <memory>
#include <span>

#include "app/run.h"
#include "app/run_log.h"
#include "check/check.h"
#include "cli/options.h"
#include "rt/safe_text.h"
#include "run/outcome.h"
#include "system/breaks.h"
#include "system/fd_output.h"
#include "system/standard_streams.h"
#include "system/terminal.h"
#include "system/terminal_console.h"

namespace {

using namespace quilmb;

int run_board(const cli::Request& request) {
  const system::BreakGuard breaks;
  app::ReportEnd report_end;
  report_end.lines = app::standard_error_lines();
  report_end.quiet = request.quiet;
  const bool on_screen = !request.quiet && system::is_terminal(system::kStandardOutput);
  if (on_screen && system::is_terminal(system::kStandardInput)) {
    report_end.wait_for_key = [] { system::wait_for_key(system::kStandardInput); };
  }
  app::RunEnd end;
  system::RunWalks walks;  // the run's, the log's after it
  {
    system::FdOutput standard_output(system::kStandardOutput);
    const std::unique_ptr<rt::Console> console =
        request.quiet ? rt::make_quiet_console(standard_output)
        : on_screen   ? system::make_terminal_console(system::kStandardOutput)
                      : rt::make_stream_console(standard_output);
    end = app::run_to_end(*console, request.board, report_end, walks);
  }  // the console's end gives the terminal back
  app::write_held_lines(end);
  app::journal_the_success(end.outcome, report_end);
  if (!request.log.empty()) {
    app::log_run(walks, request.log, QUILMB_VERSION, end.outcome, report_end);
  }
  return run::exit_status(end.outcome);
}

int show(std::string_view text) {
  system::FdOutput standard_output(system::kStandardOutput);
  standard_output.write(text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using cli::Mode;
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  const cli::Request request = cli::request_of(arguments);
  switch (request.mode) {
    case Mode::kMisused: {
      system::FdOutput standard_error(system::kStandardError);
      standard_error.write(rt::bounded_lines(request.complaint));
      return cli::kUsageStatus;
    }
    case Mode::kVersion: return show(cli::version_text(QUILMB_VERSION));
    case Mode::kHelp: return show(cli::help_text());
    case Mode::kCheck: {
      system::FdOutput standard_output(system::kStandardOutput);
      system::FdOutput standard_error(system::kStandardError);
      return check::check_board(standard_output, standard_error, request.board);
    }
    case Mode::kRun: break;
  }
  return run_board(request);
}
