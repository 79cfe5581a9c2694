// --log: a line for each run, appended by the board's user once the run has
// ended, so that a nightly job's outcome stays on the board.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/termination.h"
#include "system/run_walks.h"

namespace quilmb::app {

// The line for a run that ended as end tells, ended by LF: the local time,
// "quilmb VERSION" (and "as USER" when root's run became a user), then the
// users counted and the bulletins replaced, or the report line, the exit
// status and the explanation's cause and what to do.
std::string log_line(std::string_view local_time, std::string_view version, const RunEnd& end);

// The run's own files, which the log may never be, as far as the
// configuration has named them: QUILMB.CFG, then the user file once line 3
// is read and the bulletins once line 4 is, whatever fails after. Lines
// ended by LF alone, which QUILMB.CFG reads as one, count as the lines they
// were meant to be, so that a log named as the user file such a line holds
// is still refused.
std::vector<std::string> run_files_named(std::span<const std::string> config_lines_read);

// Appends the line to log_name, or says on standard error, as report_end
// asks, why it did not: the run ended before it became the board's user (a
// log of root's would be opened in a board another user decides), or the log
// refused. The run's outcome stays as it is.
// walks: the run's, so that the log is found as the run's final user finds
// it.
void log_run(const system::RunWalks& walks, std::string_view log_name, std::string_view version,
             const RunEnd& end, const ReportEnd& report_end);

}  // namespace quilmb::app
