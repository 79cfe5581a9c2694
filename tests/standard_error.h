// Whole runs with standard error caught: in a file, or on a pseudo-terminal
// of the test's own.
#pragma once

#include <string>

#include "launch.h"

namespace quilmb::testing {

struct CaughtRun {
  Board::Result result;
  std::string error;  // what the run wrote to standard error
};

// Standard error to a file outside the run's directory; the launch's prefix
// (another user) stays in front of its command.
CaughtRun run_with_error_to_file(Launch launch);

// Standard error to a terminal (standard output stays a pipe).
CaughtRun run_with_error_to_terminal(Launch launch);

}  // namespace quilmb::testing
