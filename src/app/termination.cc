/*
 * Ends a run in one of two ways and settles where its lines for standard error go.
 * standard_error_lines picks the timing, said applies it, and lines held back travel in RunEnd
 * until write_held_lines. Both endings flush the console before said runs, so the run's own output
 * goes out ahead of lines written at once.
 */
#include "app/termination.h"

#include "rt/report.h"
#include "system/fd_output.h"
#include "system/standard_streams.h"
#include "system/terminal.h"

namespace quilmb::app {

namespace {

// A fixed busy count before the key wait, as the board expects.
void pause_briefly() {
  // volatile makes the compiler keep all 200,000 stores; without it the loop could be dropped, and
  // the pause with it.
  [[maybe_unused]] volatile int step_taken = 0;
  for (int step = 0; step < 200 * 1000; ++step) step_taken = step;
}

void write_to_standard_error(const std::string& lines) {
  if (lines.empty()) return;
  system::FdOutput standard_error(system::kStandardError);
  standard_error.write(lines);
}

// Writes the lines now, or returns them to be held back.
std::string said(const ReportEnd& end, const std::string& lines) {
  switch (end.lines) {
    case StandardErrorLines::kAtOnce: write_to_standard_error(lines); return "";
    case StandardErrorLines::kAtTheEnd: return lines;
    case StandardErrorLines::kNone: return "";
  }
  return "";
}

}  // namespace

StandardErrorLines standard_error_lines() {
  // A closed stream has to be ruled out first: the terminal test below only chooses between the
  // two values that write.
  if (!system::is_open(system::kStandardError)) return StandardErrorLines::kNone;
  return system::is_terminal(system::kStandardError) ? StandardErrorLines::kAtTheEnd
                                                     : StandardErrorLines::kAtOnce;
}

RunEnd stop_with_error(rt::Console& console, const rt::RunError& error, const ReportEnd& end) {
  console.write_stdout(rt::report_text(error));
  console.flush();
  RunEnd ended{error.number(), said(end, rt::explanation_text(error))};
  if (end.wait_for_key) {
    console.write_stdout("\r\nHit any key to return to system");
    // The prompt must be out before the pause and the wait, or the user would be kept waiting with
    // nothing asking for a key.
    console.flush();
    pause_briefly();
    end.wait_for_key();
    console.write_stdout("\r\n");
  }
  console.flush();
  return ended;
}

RunEnd normal_end(rt::Console& console, const std::string& warnings, const ReportEnd& end) {
  console.flush();
  return {0, said(end, warnings)};
}

void write_held_lines(const RunEnd& end) { write_to_standard_error(end.held_lines); }

}  // namespace quilmb::app
