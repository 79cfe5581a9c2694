// A failure is told in words on standard error, to a file or a terminal
// alike, and the report on standard output stays the same; a run that
// succeeds writes nothing there but its line to the journal. What each
// failure says is tests/explanations_test.cc's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "launch.h"
#include "other_users.h"
#include "reliability.h"
#include "rt/safe_text.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

struct Failure {
  std::string what;
  bool users_file = true;
  std::vector<std::string> faults;  // settings for the fault library
  std::string report;               // the report line's message and place
  std::string explanation;
};

Launch failing(const Board& board, const Failure& failure) {
  BoardSetup setup;
  setup.bulletin_base = "BULLETIN/STATS";
  set_up(board, setup);
  if (!failure.users_file) std::filesystem::remove(board.path("USERS.DAT"));
  Launch launch(board.dir(), !failure.faults.empty());
  launch.env = failure.faults;
  return launch;
}

const Failure kFailures[] = {
    {"missing user file",
     false,
     {},
     "File not found in module QUILMB10 at address 0201:0000",
     "quilmb: USERS.DAT: cannot open: No such file or directory; correct line 3 of QUILMB.CFG:"
     " the user file's directory, ended by \\ or /\n"},
    {"read-only bulletin directory",
     true,
     fail_after({"open", "unnamed-1"}, EROFS),
     "Permission denied in module QUILMB10 at address 0401:0000",
     "quilmb: BULLETIN/STATS.ANS: cannot replace: Read-only file system; mount the bulletins'"
     " file system writable (mount -o remount,rw on its mount point)\n"},
    {"disk full",
     true,
     fail_after({"write", "unnamed-2"}, ENOSPC),
     "Disk full in module QUILMB10 at address 050B:0000",
     "quilmb: BULLETIN/STATS.BBS: cannot write: No space left on device; free some space on the"
     " bulletins' disk\n"},
};

// A terminal gets the line too, at the very end (tests/explanations_test.cc
// has the screen's side of it).
TEST(StandardError, ATerminalGetsTheSameLineAndStandardOutputIsTheSame) {
  for (const Failure& failure : kFailures) {
    SCOPED_TRACE(failure.what);
    Board to_file, to_terminal;
    const CaughtRun explained = run_with_error_to_file(failing(to_file, failure));
    const CaughtRun on_terminal = run_with_error_to_terminal(failing(to_terminal, failure));
    EXPECT_NE(on_terminal.result.exit_code, 0);
    EXPECT_EQ(on_terminal.result.exit_code, explained.result.exit_code);
    EXPECT_EQ(on_terminal.result.output, explained.result.output);
    EXPECT_TRUE(explained.result.output.ends_with("\r\n" + failure.report + "\r\n"))
        << explained.result.output;
    EXPECT_EQ(explained.error, failure.explanation);
    // The terminal turns LF into CR LF.
    EXPECT_EQ(on_terminal.error,
              failure.explanation.substr(0, failure.explanation.size() - 1) + "\r\n");
  }
}

TEST(StandardError, ASuccessfulRunWritesNothingThere) {
  Board to_file, to_terminal;
  set_up(to_file);
  set_up(to_terminal);
  const CaughtRun in_file = run_with_error_to_file(Launch(to_file.dir()));
  const CaughtRun on_terminal = run_with_error_to_terminal(Launch(to_terminal.dir()));
  EXPECT_EQ(in_file.result.exit_code, 0);
  EXPECT_EQ(in_file.error, "");
  EXPECT_EQ(on_terminal.result.exit_code, 0);
  EXPECT_EQ(on_terminal.error, "");
}

// Each line of text: none longer than the bound, each at the given priority
// and holding no other; their number.
int journal_lines_checked(std::string_view text, std::string_view priority) {
  int count = 0;
  while (!text.empty()) {
    const std::string_view line = text.substr(0, text.find('\n') + 1);
    text.remove_prefix(line.size());
    ++count;
    EXPECT_LE(line.size(), rt::kLineBound);
    EXPECT_TRUE(line.ends_with('\n'));
    EXPECT_TRUE(line.starts_with(priority)) << line.substr(0, 40);
    for (std::size_t at = line.find('<', 1); at != std::string::npos; at = line.find('<', at + 1)) {
      EXPECT_FALSE(line[at + 1] >= '0' && line[at + 1] <= '9') << line.substr(at, 40);
    }
  }
  return count;
}

// Line 4 of 32,767 bytes: the line on standard error, which a cron job
// mails, stays one line within the bound, and so does each of standard
// output's; in the journal, a line 4 made to be split where a priority
// stands makes no record of its own.
TEST(StandardError, ALongNameMakesOneBoundedLine) {
  const struct {
    std::string what;
    std::string line4;
  } cases[] = {
      {"32767 bytes of 0xFF", std::string(32767, '\xFF')},
      {"a priority past the journal's LineMax", "A" + std::string(12282, '\xFF') + "<0>FORGED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool journal : {false, true}) {
      if (journal && program_is_windows()) continue;  // Windows has no journal
      Board board;
      set_up(board);
      board.write("QUILMB.CFG", config_with("The Quiet Harbour BBS", "", c.line4));
      Launch launch(board.dir());
      // The unit's -q; a cron job without it mails standard output too.
      if (journal) launch.command.push_back("-q");
      const CaughtRun caught =
          journal ? run_with_error_to_journal(launch) : run_with_error_to_file(launch);
      const std::string& output = caught.result.output;
      for (std::size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos;
           at = end + 1) {
        EXPECT_LE(end + 1 - at, rt::kLineBound) << "standard output's line at byte " << at;
      }
      EXPECT_NE(caught.result.exit_code, 0);
      EXPECT_EQ(journal_lines_checked(caught.error, journal ? "<3>quilmb: " : "quilmb: "), 1)
          << caught.error.substr(0, 200);
      // The bulletin's name: line 4 and .ANS.
      const std::string cut = "...[" + std::to_string(c.line4.size() + 4) + " bytes]";
      EXPECT_NE(caught.error.find(cut), std::string::npos) << caught.error.substr(0, 200);
    }
  }
}

// Where standard error is the journal, every night shows: a success in one
// line at info priority, after a warning of its own; elsewhere, and on a
// stream that is no longer the journal, a success is silent.
TEST(StandardError, TheJournalGetsASuccessAtInfoPriority) {
  const std::string counted = "quilmb: 16 users counted; STATS.ANS and STATS.BBS replaced\n";
  const struct {
    std::string what;
    bool named;
    bool no_users;
    std::string journal;
  } cases[] = {
      {"the journal", true, false, "<6>" + counted},
      {"the journal, a warning", true, true,
       "<4>quilmb: USERS.DAT: warning: no user record, so the bulletins show no users; check"
       " that line 3 of QUILMB.CFG names the board's user file\n"
       "<6>quilmb: 0 users counted; STATS.ANS and STATS.BBS replaced\n"},
      {"a stream passed on", false, false, ""},
  };
  if (program_is_windows()) GTEST_SKIP() << "Windows has no journal";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    set_up(board);
    if (c.no_users) board.write("USERS.DAT", "");
    Launch launch(board.dir());
    launch.command.push_back("-q");
    const CaughtRun caught = run_with_error_to_journal(launch, c.named);
    EXPECT_EQ(caught.result.exit_code, 0);
    EXPECT_EQ(caught.result.output, "");
    EXPECT_EQ(caught.error, c.journal);
  }
}

// Root's unit: the journal's line of a success names the board's user.
TEST(StandardError, TheJournalNamesWhomRootsSuccessfulRunBecame) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the board to a user of its own";
  if (program_is_windows()) GTEST_SKIP() << "Windows has no journal";
  Board board;
  set_up(board);
  const TestUser user;
  give_to(board, user);
  Launch launch(board.dir());
  launch.command.push_back("-q");
  const CaughtRun caught = run_with_error_to_journal(launch);
  EXPECT_EQ(caught.result.exit_code, 0);
  EXPECT_EQ(caught.error, "<6>quilmb: as " + user.name() +
                              ": 16 users counted; STATS.ANS and STATS.BBS replaced\n");
}

TEST(StandardError, AQuietSuccessWritesNothingThere) {
  Board to_file, to_terminal;
  set_up(to_file);
  set_up(to_terminal);
  Launch in_file(to_file.dir()), on_terminal(to_terminal.dir());
  in_file.command.push_back("-q");
  on_terminal.command.push_back("-q");
  EXPECT_EQ(run_with_error_to_file(in_file).error, "");
  EXPECT_EQ(run_with_error_to_terminal(on_terminal).error, "");
}

}  // namespace
}  // namespace quilmb::testing
