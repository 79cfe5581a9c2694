// --log: a line for each run, appended by the board's user once the run has
// ended, so that a nightly job's outcome stays on the board.
#pragma once

#include <string>
#include <string_view>

#include "app/termination.h"
#include "run/outcome.h"
#include "system/run_walks.h"

namespace quilmb::app {

// What the run came to: the users counted and the bulletins replaced, or
// the report line, the exit status and the explanation's cause and what to do.
std::string outcome_of(const run::RunOutcome& outcome);

// The line for a run that ended as outcome tells, ended by LF: the local time,
// "quilmb VERSION" (and "as USER" when root's run became a user), then the
// users counted and the bulletins created or replaced, or the report line, the exit
// status and the explanation's cause and what to do.
std::string log_line(std::string_view local_time, std::string_view version,
                     const run::RunOutcome& outcome);

// Appends the line to log_name, found by the run's walks as its final user
// finds it, or says on standard error, as report_end asks, why it did not:
// the run ended before it decided whose run it is (a log of root's would be
// opened in a board another user decides), or, where it becomes nobody,
// before it reached the board's directory, where the log is; or the log
// refused. The run's outcome stays as it is.
void log_run(const system::RunWalks& walks, std::string_view log_name, std::string_view version,
             const run::RunOutcome& outcome, const ReportEnd& report_end);

// Where standard error is the journal, a run that succeeded says there what
// it came to, in one line at info priority, so that the journal shows every
// night; a failure has told it already.
void journal_the_success(const run::RunOutcome& outcome, const ReportEnd& report_end);

}  // namespace quilmb::app
