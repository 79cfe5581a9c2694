// The two ways a run ends: the normal end and the error report.
#pragma once

#include <string>

#include "rt/console.h"
#include "rt/error.h"

namespace quilmb::rt {

// CR LF, the message, " in module QUILMB10 at address ", the place, CR LF.
std::string report_text(const RunError& error);
// The message, " in module QUILMB10 at address " and the place, without the line ends.
std::string report_line(const RunError& error);

// Whether a failure is also explained on standard error: only when it is
// open and not a terminal (a terminal's screen is the run's). Asked before
// the run opens any file, which could otherwise take descriptor 2.
bool explains_on_standard_error();

// Writes the report to standard output, and the explanation to standard
// error when explain is set; when standard input and output are both the
// console, asks for a key and waits for it. Returns the exit code: the error
// number.
int stop_with_error(Console& console, const RunError& error, bool interactive, bool explain);

// Puts what the run drew on the terminal or the stream, and waits for
// nothing. Returns the exit code 0.
int normal_end(Console& console);

}  // namespace quilmb::rt
