// The two ways a run ends: the normal end and the error report.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "rt/console.h"
#include "rt/error.h"
#include "run/outcome.h"

namespace quilmb::app {

// When the lines for standard error (the explanation of a failure, a
// warning) are written: not at all when it is closed; at once when it is no
// terminal (a cron job's mail, a board's event log); and when it is one, at
// the very end, once the key is hit and the screen is given back, so that
// the run's screen never hides them. Asked before the run opens any file,
// which could otherwise take descriptor 2. To systemd's journal they go at
// once, each with its priority: an error's "<3>", a warning's "<4>".
enum class StandardErrorLines { kNone, kAtOnce, kAtTheEnd, kToTheJournal };
StandardErrorLines standard_error_lines();

// What follows the report line.
struct ReportEnd {
  StandardErrorLines lines = StandardErrorLines::kNone;
  // The wait for a key, when standard input and output are both the
  // console; empty for none.
  std::function<void()> wait_for_key;
  // A quiet run (-q): no banner and no progress, and the report line
  // alone, ended by LF.
  bool quiet = false;
};

// How a run ended: its outcome, from which its exit status, its log line
// and its journal's lines are taken, and the lines for standard error held
// back for the very end.
struct RunEnd {
  run::RunOutcome outcome;
  std::string held_lines;
};

// Lines as the journal takes them: each with the priority ("<3>") before
// it, and "quilmb: " followed by "as USER: " when root's run became a user,
// so that the journal of root's unit tells whose board it was; no other
// "<N" inside, and each within rt::kLineBound.
std::string journal_lines(std::string_view lines, std::string_view priority,
                          std::string_view board_user);

// Writes the report to standard output, then what end asks for; returns the
// lines held back. board_user: whom root's run became, for the journal.
std::string stop_with_error(rt::Console& console, const rt::RunError& error, const ReportEnd& end,
                            std::string_view board_user = "");

// Puts what the run drew on the terminal or the stream, and waits for
// nothing; the warnings (lines for standard error) go as end asks. Returns
// the lines held back.
std::string normal_end(rt::Console& console, const std::string& warnings, const ReportEnd& end,
                       std::string_view board_user = "");

// Writes the lines held back; once the console has ended.
void write_held_lines(const RunEnd& end);

// Writes a warning's lines to standard error once the console has ended, as
// end asks: not at all, as they are, or to the journal at warning priority.
void warn_after_the_end(const ReportEnd& end, const std::string& lines,
                        std::string_view board_user);

// Where standard error is the journal, writes the lines there at info
// priority ("<6>"); elsewhere nothing, so that a run that succeeded stays
// silent on a terminal and in a cron job's mail.
void inform_the_journal(const ReportEnd& end, const std::string& lines,
                        std::string_view board_user);

}  // namespace quilmb::app
