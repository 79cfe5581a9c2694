// The command a failure's line suggests, pasted into a shell as the line
// shows it and run in the board's directory: it does what it says to the
// name the board holds, and nothing else, whatever the name holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"
#include "rt/scratch_directory_testing.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

// What a $(...), a backtick or a ; would make, were any of them run.
constexpr std::string_view kMarker = "MADE";

// The command of the line: from "(" and its start to the ")" before what follows it.
std::string command_in(const std::string& line, const std::string& start,
                       const std::string& after) {
  const std::size_t from = line.find("(" + start);
  const std::size_t to = line.rfind(")" + after);
  if (from == std::string::npos || to == std::string::npos || to < from) return "";
  return line.substr(from + 1, to - from - 1);
}

struct Case {
  std::string what;
  std::string name;  // of the link's target, or line 4's bulletin
  bool link;         // BULLETIN a link to the name; else the name's .ANS read-only
};

const Case kCases[] = {
    {"a link to a name with $()", "x $(touch MADE) ", true},
    {"a link to a name with backticks", "`touch MADE`", true},
    {"a link to a name with ;", "a; touch MADE", true},
    {"a link to a name with quotes", "it's \"q\" '; touch MADE; '", true},
    {"a link to a name with a newline", "a\n$(touch MADE)", true},
    {"a read-only bulletin with $() and a quote", "it's $(touch MADE)", false},
    {"a read-only bulletin with backticks", "`touch MADE` x", false},
};

TEST(SuggestedCommands, PastedTheyDoWhatTheySayToTheNameAndNothingElse) {
  if (program_is_windows()) GTEST_SKIP() << "the commands are a POSIX shell's here";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Board board;
    BoardSetup setup;
    setup.bulletin_base = c.link ? "BULLETIN/STATS" : c.name;
    setup.old_bulletins = !c.link;
    set_up(board, setup);
    if (c.link) {
      std::filesystem::create_symlink(c.name, board.path("BULLETIN"));
    } else {
      ASSERT_EQ(chmod(board.path(c.name + ".ANS").c_str(), 0444), 0);
    }
    const Snapshot before = snapshot(board);
    const CaughtRun failed = run_with_error_to_file(Launch(board.dir()));
    ASSERT_NE(failed.result.exit_code, 0) << failed.error;
    const std::string command = c.link
                                    ? command_in(failed.error, "mkdir -p ", ", or correct line 4")
                                    : command_in(failed.error, "chmod u+w ", "\n");
    ASSERT_NE(command, "") << failed.error;

    Launch paste(board.dir());
    paste.command = {"sh", "-c", command};
    EXPECT_EQ(run(paste).exit_code, 0) << command;
    EXPECT_FALSE(board.exists(kMarker)) << command;
    const bool pasteable = c.name.find('\n') == std::string::npos;
    EXPECT_EQ(command.find("cannot be pasted") == std::string::npos, pasteable) << command;
    if (!pasteable) {
      // The name as it shows, between its quotes, and nothing more.
      EXPECT_EQ(differences(snapshot(board), before),
                std::vector<std::string>{"a\\x0A$(touch MADE) is new"});
      continue;
    }
    if (c.link) {
      EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{c.name + " is new"});
    } else {
      struct stat info;
      ASSERT_EQ(stat(board.path(c.name + ".ANS").c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0644u) << command;
    }
    // The board's run now succeeds.
    EXPECT_EQ(run(Launch(board.dir())).exit_code, 0) << command;
  }
}

// Root's refusal of a board everyone may write, its directory named to run
// code: the chmod it suggests, pasted, takes others' write away from that
// directory alone, and root's run then takes the board.
TEST(SuggestedCommands, RootsChmodOfABoardEveryoneMayWriteIsOfThatDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, whose run decides on who may write the board";
  if (program_is_windows()) GTEST_SKIP() << "root's run is Linux's";
  const rt::ScratchDirectory parent("named");
  // Root's run takes a board only on a way that nobody but root may change.
  for (std::filesystem::path up = parent.path().parent_path();; up = up.parent_path()) {
    struct stat info;
    ASSERT_EQ(stat(up.c_str(), &info), 0) << up;
    if (info.st_uid != 0 || ((info.st_mode & 022) != 0 && (info.st_mode & 01000) == 0)) {
      GTEST_SKIP() << "the scratch directory's way, " << up << ", is not root's alone";
    }
    if (up == up.root_path()) break;
  }
  const std::string dir = (parent.path() / "b $(touch MADE) `touch MADE` 'q").string();
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  ASSERT_EQ(chmod(parent.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  Board unused;
  set_up(unused);
  for (const std::string name : {"QUILMB.CFG", "USERS.DAT"}) {
    std::filesystem::copy_file(unused.path(name), dir + "/" + name);
  }
  Launch launch("/");
  launch.command.insert(launch.command.end(), {"-q", "-C", dir});
  const CaughtRun refused = run_with_error_to_file(launch);
  ASSERT_EQ(refused.result.exit_code, 75) << refused.error;
  const std::size_t at = refused.error.rfind(": chmod o-w ");
  ASSERT_NE(at, std::string::npos) << refused.error;
  const std::string command = refused.error.substr(at + 2, refused.error.size() - at - 3);

  Launch paste(parent.path().string());
  paste.command = {"sh", "-c", command};
  EXPECT_EQ(run(paste).exit_code, 0) << command;
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(parent.path())) {
    entries.insert(entry.path().filename().string());
  }
  EXPECT_EQ(entries, std::set<std::string>{std::filesystem::path(dir).filename().string()})
      << command;
  struct stat info;
  ASSERT_EQ(stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0775u) << command;
  EXPECT_EQ(run_with_error_to_file(launch).result.exit_code, 0) << command;
}

}  // namespace
}  // namespace quilmb::testing
