// The options answer and touch nothing; an option quilmb does not know, an
// empty -C and an argument that is no option stop it before it reads or
// writes a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include "launch.h"
#include "reliability.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

// Runs quilmb with one argument list after another and checks what a user would see: exit status,
// output and standard error. The first test gives each list a fresh board and judges it against a
// plain run on a reference board. File snapshots show what a run changed, and a call trace shows
// whether it touched the board's files at all. The second test looks for particular words in the
// longer answers, of which the first checks only the opening line.
const std::string kHelpFirstLine =
    "Usage: quilmb [-q] [--log=FILE] [-C DIR] [--trust-group=GROUP]\n";
const std::string kVersionFirstLine = "quilmb " QUILMB_VERSION "\n";

// The result is compared with the whole of standard error, so a changed word in either line fails
// every stopping case.
std::string misuse(const std::string& fault) {
  return "quilmb: " + fault + "\nTry 'quilmb --help' for more information.\n";
}

TEST(CommandLine, EachArgumentAnswersRunsOrStopsAsTheOptionsSay) {
  Board reference;
  set_up(reference);
  // This run is the yardstick for the kRuns case, so the test ends here if it fails.
  const Board::Result normal = run(Launch(reference.dir()));
  ASSERT_EQ(normal.exit_code, 0) << normal.output;
  const Snapshot ran = snapshot(reference);

  enum Outcome { kRuns, kHelp, kVersion, kStops };
  // Several rows fix an order of precedence. "1" "-v" complains of the option although the operand
  // comes first, "-hx" stops although -h is valid, and "NODE1" "-hV" prints help, the first letter
  // winning and the operand going unreported. "--che" shows that a shortened option name is
  // refused.
  const struct {
    std::vector<std::string> arguments;
    Outcome outcome;
    std::string error;  // standard error of a run that stops
  } cases[] = {
      {{"--chek"}, kStops, misuse("unrecognized option '--chek'")},
      {{"-x"}, kStops, misuse("invalid option -- 'x'")},
      {{"--che"}, kStops, misuse("unrecognized option '--che'")},
      {{"--check=now"}, kStops, misuse("option '--check' doesn't allow an argument")},
      {{"--check", "--chek"}, kStops, misuse("unrecognized option '--chek'")},
      {{"1", "-v"}, kStops, misuse("invalid option -- 'v'")},
      {{"-hx"}, kStops, misuse("invalid option -- 'x'")},
      {{"-h"}, kHelp, ""},
      {{"--help"}, kHelp, ""},
      {{"NODE1", "-hV"}, kHelp, ""},
      {{"-V"}, kVersion, ""},
      {{"--version"}, kVersion, ""},
      {{"--"}, kRuns, ""},
      {{"chek"}, kStops, misuse("extra operand 'chek'")},
      {{"--check", "chek"}, kStops, misuse("extra operand 'chek'")},
      {{"--", "--chek"}, kStops, misuse("extra operand '--chek'")},
      {{"1"}, kStops, misuse("extra operand '1'")},
      {{"/path"}, kStops, misuse("extra operand '/path'")},
      {{"-"}, kStops, misuse("extra operand '-'")},
      {{"-q", "\x1b[2J"}, kStops, misuse("extra operand '\\x1B[2J'")},
      {{"-C", ""}, kStops, misuse("option '--directory' needs a directory name")},
      {{"--directory=", "--check"}, kStops, misuse("option '--directory' needs a directory name")},
  };
  for (const auto& c : cases) {
    const std::string shown = ::testing::PrintToString(c.arguments);
    SCOPED_TRACE(shown);
    Board board;
    set_up(board);
    const Snapshot before = snapshot(board);
    // Every call the run makes on the board's files is traced.
    const std::string trace = board.dir() + ".trace";
    Launch launch(board.dir(), true);
    launch.env.push_back("QUILMB_FAULT_TRACE=" + trace);
    launch.command.insert(launch.command.end(), c.arguments.begin(), c.arguments.end());
    const CaughtRun caught = run_with_error_to_file(launch);
    // Must be read before the unlink. The trace lies beside the board's directory, not in it, so
    // it stays out of the snapshots and has to be removed separately.
    const bool touched = access(trace.c_str(), F_OK) == 0;
    unlink(trace.c_str());
    switch (c.outcome) {
      case kRuns:
        EXPECT_EQ(caught.result.exit_code, 0);
        EXPECT_EQ(caught.result.output, normal.output);
        EXPECT_EQ(caught.error, "");
        EXPECT_EQ(differences(snapshot(board), ran), std::vector<std::string>{});
        // Proves that tracing works; without this case, the checks below that nothing was touched
        // would also pass with a trace that never records.
        EXPECT_TRUE(touched) << "the trace saw no call of the run";
        break;
      case kHelp:
      case kVersion:
        EXPECT_EQ(caught.result.exit_code, 0);
        EXPECT_TRUE(caught.result.output.starts_with(c.outcome == kHelp ? kHelpFirstLine
                                                                        : kVersionFirstLine))
            << caught.result.output;
        EXPECT_EQ(caught.error, "");
        break;
      case kStops:
        EXPECT_EQ(caught.result.exit_code, 2);
        EXPECT_EQ(caught.result.output, "");
        EXPECT_EQ(caught.error, c.error);
        break;
    }
    // A normal run writes its bulletins, so only the other outcomes must leave the board as it
    // was.
    if (c.outcome != kRuns) {
      EXPECT_FALSE(touched) << "a file of the board was looked at";
      EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
    }
  }
}

TEST(CommandLine, HelpAndVersionTellWhatASysopNeeds) {
  const struct {
    const char* option;
    std::vector<const char*> mentioned;
  } cases[] = {
      {"--version", {"MIT"}},
      {"--help",
       {"QUILMB.CFG", "--check", "-h, --help", "-V, --version", "\"--\"", "status 2",
        "QUILMB_DRIVE_", "Exit status", "quilmb(1)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // The board is not set up here, so both answers have to come without its files.
    Board board;
    Launch launch(board.dir());
    launch.command.push_back(c.option);
    const Board::Result result = run(launch);
    EXPECT_EQ(result.exit_code, 0);
    for (const char* text : c.mentioned) {
      // EXPECT rather than ASSERT, so one run reports every missing text.
      EXPECT_NE(result.output.find(text), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace quilmb::testing
