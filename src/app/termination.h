// The two ways a run ends: the normal end and the error report.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/console.h"
#include "rt/error.h"
#include "system/replacement.h"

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

// What the run came to know on its way, as far as it got.
struct RunFacts {
  // Past the point where root's run becomes the board's user: the run is
  // whom it stays.
  bool identity_settled = false;
  // Whether the run was one that becomes the board's user (root's on
  // Linux): until then it is nobody's to log.
  bool may_become_board_user = false;
  std::string board_user;          // whom root's run became; empty when none
  std::vector<std::string> files;  // the DOS names of the files it reads and writes
  std::optional<std::uint64_t> users_counted;
  // The bulletins put in place, in order, each new or over its old file.
  struct Bulletin {
    std::string name;
    system::Placed placed = system::Placed::kReplaced;
  };
  std::vector<Bulletin> bulletins;
};

// How a run ended: its exit code, the lines for standard error held back
// for the very end, its failure (none for a normal end) and its facts.
struct RunEnd {
  int exit_code = 0;
  std::string held_lines;
  std::optional<rt::RunError> error;
  RunFacts facts;
};

// Lines as the journal takes them: each with the priority ("<3>") before
// it, and "quilmb: " followed by "as USER: " when root's run became a user,
// so that the journal of root's unit tells whose board it was.
std::string journal_lines(std::string_view lines, std::string_view priority,
                          std::string_view board_user);

// Writes the report to standard output, then what end asks for; the exit
// code is the error number.
RunEnd stop_with_error(rt::Console& console, const rt::RunError& error, const ReportEnd& end,
                       RunFacts facts = {});

// Puts what the run drew on the terminal or the stream, and waits for
// nothing; the warnings (lines for standard error) go as end asks. The exit
// code is 0.
RunEnd normal_end(rt::Console& console, const std::string& warnings, const ReportEnd& end,
                  RunFacts facts = {});

// Writes the lines held back; once the console has ended.
void write_held_lines(const RunEnd& end);

// Writes a warning's lines to standard error once the console has ended, as
// end asks: not at all, as they are, or to the journal at warning priority.
void warn_after_the_end(const ReportEnd& end, const std::string& lines, const RunFacts& facts);

}  // namespace quilmb::app
