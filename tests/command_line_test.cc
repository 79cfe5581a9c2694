// --version and --help answer and touch nothing; other arguments leave the
// run as it is.
#include <gtest/gtest.h>

#include "launch.h"
#include "reliability.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

TEST(CommandLine, VersionAndHelpWriteOnlyToStandardOutput) {
  const struct {
    const char* option;
    const char* first_line;
    std::vector<const char*> mentioned;
  } cases[] = {
      {"--version", "quilmb " QUILMB_VERSION "\n", {"MIT"}},
      {"--help",
       "Usage: quilmb [--check | --help | --version]\n",
       {"QUILMB.CFG", "--check", "QUILMB_DRIVE_", "Exit status", "quilmb(1)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    Board board;
    set_up(board);
    const Snapshot before = snapshot(board);
    Launch launch(board.dir());
    launch.command.push_back(c.option);
    const CaughtRun caught = run_with_error_to_file(launch);
    EXPECT_EQ(caught.result.exit_code, 0);
    EXPECT_TRUE(caught.result.output.starts_with(c.first_line)) << caught.result.output;
    for (const char* text : c.mentioned) {
      EXPECT_NE(caught.result.output.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(caught.error, "");
    EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
  }
}

TEST(CommandLine, OtherArgumentsAreIgnored) {
  Board plain, with_arguments;
  set_up(plain);
  set_up(with_arguments);
  Launch launch(with_arguments.dir());
  launch.command.insert(launch.command.end(), {"NODE1", "-h", "--checks"});
  const Board::Result result = run(launch);
  const Board::Result expected = run(Launch(plain.dir()));
  ASSERT_EQ(expected.exit_code, 0);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, expected.output);
  EXPECT_EQ(differences(snapshot(with_arguments), snapshot(plain)), std::vector<std::string>{});
}

}  // namespace
}  // namespace quilmb::testing
