// A failure is told in words on standard error, to a file or a terminal
// alike, and the report on standard output stays the same; a run that
// succeeds writes nothing there. What each failure says is
// tests/explanations_test.cc's.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"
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

}  // namespace
}  // namespace quilmb::testing
