// The two ways a run ends: the normal end and the error report.
#pragma once

#include <functional>
#include <string>

#include "rt/console.h"
#include "rt/error.h"

namespace quilmb::app {

// When the lines for standard error (the explanation of a failure, a
// warning) are written: not at all when it is closed; at once when it is no
// terminal (a cron job's mail, a board's event log); and when it is one, at
// the very end, once the key is hit and the screen is given back, so that
// the run's screen never hides them. Asked before the run opens any file,
// which could otherwise take descriptor 2.
enum class StandardErrorLines { kNone, kAtOnce, kAtTheEnd };
StandardErrorLines standard_error_lines();

// What follows the report line.
struct ReportEnd {
  StandardErrorLines lines = StandardErrorLines::kNone;
  // The wait for a key, when standard input and output are both the
  // console; empty for none.
  std::function<void()> wait_for_key;
};

// How a run ended: its exit code, and the lines for standard error held back
// for the very end.
struct RunEnd {
  int exit_code = 0;
  std::string held_lines;
};

// Writes the report to standard output, then what end asks for; the exit
// code is the error number.
RunEnd stop_with_error(rt::Console& console, const rt::RunError& error, const ReportEnd& end);

// Puts what the run drew on the terminal or the stream, and waits for
// nothing; the warnings (lines for standard error) go as end asks. The exit
// code is 0.
RunEnd normal_end(rt::Console& console, const std::string& warnings, const ReportEnd& end);

// Writes the lines held back; once the console has ended.
void write_held_lines(const RunEnd& end);

}  // namespace quilmb::app
