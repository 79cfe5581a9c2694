// The two ways a run ends: the normal end and the error report.
#pragma once

#include <functional>

#include "rt/console.h"
#include "rt/error.h"

namespace quilmb::app {

// Whether a failure is also explained on standard error: only when it is
// open and not a terminal (a terminal's screen is the run's). Asked before
// the run opens any file, which could otherwise take descriptor 2.
bool explains_on_standard_error();

// What follows the report line.
struct ReportEnd {
  bool explain = false;  // the explanation on standard error
  // The wait for a key, when standard input and output are both the
  // console; empty for none.
  std::function<void()> wait_for_key;
};

// Writes the report to standard output, then what end asks for. Returns the
// exit code: the error number.
int stop_with_error(rt::Console& console, const rt::RunError& error, const ReportEnd& end);

// Puts what the run drew on the terminal or the stream, and waits for
// nothing. Returns the exit code 0.
int normal_end(rt::Console& console);

}  // namespace quilmb::app
