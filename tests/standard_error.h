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

// Standard error appended to a file, as systemd's journal stream takes it:
// JOURNAL_STREAM names that file's device and inode, or another file's
// where named is false (a stream passed on, which is no longer the journal).
CaughtRun run_with_error_to_journal(Launch launch, bool named = true);

}  // namespace quilmb::testing
