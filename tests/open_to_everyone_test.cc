// A user's own run, and --check, on a board whose QUILMB.CFG, user file or
// bulletin directory everyone may write: the run ends as it would, and
// standard error warns of each with the command that takes the right away,
// which, pasted into a shell, does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launch.h"
#include "other_users.h"
#include "reliability.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

// The run's own user: nobody where the tests run as root.
Launch own_run(const Board& board, const ProgramCopy& program, const std::string& option) {
  Launch launch(board.dir());
  launch.command = program.command();
  launch.command.push_back(option);
  if (geteuid() == 0) launch.prefix = as_user(kNobody);
  return launch;
}

TEST(OpenToEveryone, TheUsersOwnRunAndTheCheckWarnWithTheFix) {
  if (program_is_windows()) GTEST_SKIP() << "Windows says who may write by access lists";
  const bool root = geteuid() == 0;
  if (root && !setpriv_found()) GTEST_SKIP() << "setpriv (util-linux) is needed to run as nobody";
  const ProgramCopy program;
  const std::string file_words =
      ": warning: everyone may write it, and so change what the bulletins show; take that right"
      " away: chmod o-w ";
  const struct Case {
    std::string what;
    std::function<void(const Board&)> open;
    std::vector<std::string> lines;
  } cases[] = {
      {"QUILMB.CFG and the user file",
       [](const Board& b) {
         chmod(b.path("QUILMB.CFG").c_str(), 0666);
         chmod(b.path("USERS.DAT").c_str(), 0606);
       },
       {"quilmb: QUILMB.CFG" + file_words + "QUILMB.CFG\n",
        "quilmb: USERS.DAT" + file_words + "USERS.DAT\n"}},
      {"the bulletins' directory, of a name the shell would split",
       [](const Board& b) { chmod(b.path("Bob's out").c_str(), 0777); },
       {"quilmb: Bob's out: warning: everyone may write this directory, and so put files of"
        " their own in place of the board's; take that right away: chmod o-w 'Bob'\\''s out'\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    BoardSetup setup;
    setup.bulletin_base = "Bob's out/STATS";
    setup.old_bulletins = false;
    set_up(board, setup);
    std::filesystem::create_directory(board.path("Bob's out"));
    c.open(board);
    if (root) give_to_nobody(board);
    std::string expected;
    for (const std::string& line : c.lines) expected += line;

    const CaughtRun ran = run_with_error_to_file(own_run(board, program, "-q"));
    EXPECT_EQ(ran.result.exit_code, 0) << ran.error;
    EXPECT_EQ(ran.error, expected);
    EXPECT_TRUE(board.exists("Bob's out/STATS.BBS"));
    const CaughtRun checked = run_with_error_to_file(own_run(board, program, "--check"));
    EXPECT_EQ(checked.result.exit_code, 0) << checked.result.output;
    EXPECT_EQ(checked.error, expected);

    // Each command as the line gives it, pasted into a shell in the board.
    for (const std::string& line : c.lines) {
      const std::string command = line.substr(line.rfind("chmod o-w "));
      EXPECT_EQ(std::system(("cd '" + board.dir() + "' && " + command).c_str()), 0) << command;
    }
    const CaughtRun fixed = run_with_error_to_file(own_run(board, program, "-q"));
    EXPECT_EQ(fixed.result.exit_code, 0);
    EXPECT_EQ(fixed.error, "");
  }
}

// A directory shared on purpose, as /tmp is, is not to be closed: the
// warning says where the board's files belong instead.
TEST(OpenToEveryone, ASharedDirectoryIsNoPlaceForTheBoard) {
  if (program_is_windows()) GTEST_SKIP() << "Windows says who may write by access lists";
  const bool root = geteuid() == 0;
  if (root && !setpriv_found()) GTEST_SKIP() << "setpriv (util-linux) is needed to run as nobody";
  const ProgramCopy program;
  Board board;
  set_up(board);
  if (root) give_to_nobody(board);
  ASSERT_EQ(chmod(board.dir().c_str(), 01777), 0);
  const CaughtRun ran = run_with_error_to_file(own_run(board, program, "-q"));
  EXPECT_EQ(ran.result.exit_code, 0);
  EXPECT_EQ(ran.error,
            "quilmb: .: warning: everyone may make files in this shared directory, and so one of"
            " their own where the board's is missing; keep the board's files in a directory of"
            " the board's own, and name it in QUILMB.CFG\n");
}

}  // namespace
}  // namespace quilmb::testing
