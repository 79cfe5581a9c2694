// -C DIR: a host path, '/' alone between its steps and each in its exact
// case, the run then working there as if started in it; what it cannot
// enter stops the run before anything is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

TEST(DirectoryOption, NamesAHostDirectoryInItsExactCase) {
  if (program_is_windows()) GTEST_SKIP() << "a Windows path is the system's own to read";
  Board reference;
  set_up(reference);
  const Board::Result expected = run(Launch(reference.dir()));
  ASSERT_EQ(expected.exit_code, 0);

  Board parent;
  std::filesystem::create_directory(parent.path("Board"));
  const std::string board_dir = parent.path("Board");
  for (const char* name : {"QUILMB.CFG", "USERS.DAT"}) {
    std::filesystem::copy_file(reference.path(name), board_dir + "/" + name);
  }
  std::filesystem::create_symlink("Board", parent.path("link"));
  const std::string advice =
      "; the board's directory must be a directory whose every step the run's user may search:"
      " correct -C, or the permissions on the way\n";
  const struct {
    std::string what;
    std::string option;
    int exit_code;
    std::string error = "";
  } cases[] = {
      {"absolute", "-C" + board_dir, 0},
      {"relative to the current directory", "--directory=Board", 0},
      {"through a link", "--directory=link/", 0},
      {"in another case", "--directory=board", 76,
       "quilmb: " + parent.dir() + "/board: cannot enter: No such file or directory" + advice},
      {"a file", "-C" + board_dir + "/USERS.DAT", 76,
       "quilmb: " + board_dir + "/USERS.DAT: cannot enter: Not a directory" + advice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Launch launch(parent.dir());
    launch.command.push_back(c.option);
    const CaughtRun caught = run_with_error_to_file(launch);
    EXPECT_EQ(caught.result.exit_code, c.exit_code) << caught.result.output;
    if (c.exit_code == 0) {
      EXPECT_EQ(caught.result.output, expected.output);
      EXPECT_EQ(read_file(board_dir + "/STATS.BBS"), reference.read("STATS.BBS"));
      std::filesystem::remove(board_dir + "/STATS.ANS");
      std::filesystem::remove(board_dir + "/STATS.BBS");
    } else {
      EXPECT_TRUE(caught.result.output.ends_with(report("Path not found", "0011:0000")))
          << caught.result.output;
      EXPECT_EQ(caught.error, c.error);
    }
  }
}

// Root's refusal names the board as -C gave it, as the sysop would type it
// again, whatever the run's current directory became.
TEST(DirectoryOption, RootsRefusalNamesTheBoardAsGiven) {
  if (program_is_windows()) GTEST_SKIP() << "a Windows run never decides whose board it is";
  if (geteuid() != 0) GTEST_SKIP() << "only root's run decides on the board";
  Board parent;
  std::filesystem::create_directory(parent.path("Board"));
  Board reference;
  set_up(reference);
  for (const char* name : {"QUILMB.CFG", "USERS.DAT"}) {
    std::filesystem::copy_file(reference.path(name), parent.path("Board/") + name);
  }
  ASSERT_EQ(chmod(parent.path("Board/QUILMB.CFG").c_str(), 0666), 0);
  for (const std::string& given : {std::string("Board"), parent.path("Board") + "/"}) {
    SCOPED_TRACE(given);
    Launch launch(parent.dir());
    launch.command.insert(launch.command.end(), {"-C", given});
    const CaughtRun caught = run_with_error_to_file(launch);
    EXPECT_EQ(caught.result.exit_code, 75);
    EXPECT_TRUE(caught.error.starts_with("quilmb: " + given +
                                         ": cannot become its owner: everyone may write"))
        << caught.error;
  }
}

// A -C that names no directory, or one below a missing one, is Path not found
// on every build, said before anything is read or written.
TEST(DirectoryOption, AMissingDirectoryIsPathNotFound) {
  Board parent;
  const std::vector<std::string> entries = parent.entries();
  for (const std::string& directory : {std::string("missing"), parent.path("gone/deeper")}) {
    SCOPED_TRACE(directory);
    Launch launch(parent.dir());
    launch.command.push_back("--directory=" + directory);
    const CaughtRun caught = run_with_error_to_file(launch);
    EXPECT_EQ(caught.result.exit_code, 76) << caught.result.output;
    EXPECT_TRUE(caught.result.output.ends_with(report("Path not found", "0011:0000")))
        << caught.result.output;
    // Linux names a relative one by the path it reached.
    EXPECT_TRUE(caught.error.starts_with("quilmb: ")) << caught.error;
    EXPECT_NE(caught.error.find(directory + ": cannot enter: "), std::string::npos)
        << caught.error;
    EXPECT_TRUE(caught.error.ends_with("correct -C, or the permissions on the way\n"))
        << caught.error;
    EXPECT_EQ(parent.entries(), entries);
  }
}

}  // namespace
}  // namespace quilmb::testing
