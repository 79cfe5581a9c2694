// Root's run where the board's user (a user made for the test) or nobody
// (65534) may make the bulletins links to anything: on the user's board, the
// run becomes the user and the kernel refuses what the user may not touch;
// on a board of root's with a bulletin directory of nobody's, the run stays
// root and its walk refuses a step from nobody's directory or link to an
// entry of root's, or else the directory nobody may write. Either way
// nothing of root's changes; links that keep to one owner are followed.
// Root is needed to give files away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launch.h"
#include "other_users.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

// Gives BULL, and everything below it, to nobody: the board stays root's.
void give_bulletin_directory_to_nobody(const Board& board) {
  for (const std::string& name : board.entries()) {
    if (name == "BULL" || name.starts_with("BULL/")) {
      ASSERT_EQ(lchown(board.path(name).c_str(), kNobody, kNobody), 0) << name;
    }
  }
}

TEST(LinkSafety, RootsRunNeverStepsFromNobodysLinkToRootsFile) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a board to nobody needs root";
  // Root's private files, outside the board.
  Board private_dir;
  private_dir.write("secret", "root's own\n");
  ASSERT_EQ(chmod(private_dir.path("secret").c_str(), 0600), 0);
  const Snapshot root_files = snapshot(private_dir);

  const BulletinFolder in_bull{"BULL", '\\', true};
  Board normal;
  set_up(normal, in_bull);
  const std::string shown = run(Launch(normal.dir())).output;

  const struct Case {
    std::string what;
    std::function<void(const Board&)> make_links;  // nobody's
  } refused[] = {
      {"BULL/STATS.ANS a link to root's file",
       [&](const Board& b) {
         std::filesystem::remove(b.path("BULL/STATS.ANS"));
         std::filesystem::create_symlink(private_dir.path("secret"), b.path("BULL/STATS.ANS"));
       }},
      {"BULL a link to root's directory",
       [&](const Board& b) {
         std::filesystem::remove_all(b.path("BULL"));
         std::filesystem::create_symlink(private_dir.dir(), b.path("BULL"));
       }},
      {"a chain that turns to root's file at its second link",
       [&](const Board& b) {
         std::filesystem::remove(b.path("BULL/STATS.ANS"));
         std::filesystem::create_symlink("hop", b.path("BULL/STATS.ANS"));
         std::filesystem::create_symlink(private_dir.path("secret"), b.path("BULL/hop"));
       }},
  };
  const TestUser user;
  for (const Case& c : refused) {
    for (const bool users_board : {true, false}) {
      SCOPED_TRACE(c.what +
                   (users_board ? ", a board of the user's" : ", root's board with BULL nobody's"));
      Board board;
      set_up(board, in_bull);
      c.make_links(board);
      if (users_board) {
        give_to(board, user);
      } else {
        give_bulletin_directory_to_nobody(board);
      }
      const Snapshot before = snapshot(board);
      const Board::Result result = run(Launch(board.dir()));
      EXPECT_EQ(result.exit_code, 75);
      EXPECT_EQ(result.output,
                display_part(shown, 2) + report("Path/File access error", "0401:0000"));
      EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
      EXPECT_EQ(differences(snapshot(private_dir), root_files), std::vector<std::string>{});
    }
  }

  // Followed: the user's link to the user's file, the owner kept; and, on a
  // board of root's, root's link to root's file.
  for (const bool users : {true, false}) {
    SCOPED_TRACE(users ? "the user's link to the user's file" : "root's link to root's file");
    Board board;
    set_up(board, in_bull);
    board.write("BULL/real/STATS.ANS", kOldAnsi);
    std::filesystem::remove(board.path("BULL/STATS.ANS"));
    std::filesystem::create_symlink("real/STATS.ANS", board.path("BULL/STATS.ANS"));
    if (users) give_to(board, user);
    const Board::Result result = run(Launch(board.dir()));
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(result.output, shown);
    EXPECT_EQ(board.read("BULL/real/STATS.ANS"), normal.read("BULL/STATS.ANS"));
    EXPECT_EQ(owner_of(board.path("BULL/real/STATS.ANS")), users ? user.id() : 0);
    EXPECT_TRUE(std::filesystem::is_symlink(board.path("BULL/STATS.ANS")));
  }
}

// Root's nightly run writing into a directory of the board's user: on the
// user's board the run is the user's, and the bulletins it makes are the
// user's, so that its next run (and the user's own) replaces them as well.
// On a board of root's whose line 4 names nobody's directory, the run that
// stays root refuses a directory another may write, before it opens it.
TEST(LinkSafety, BulletinsRootsRunMakesInTheUsersDirectoryAreTheUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a board away needs root";
  const TestUser user;
  for (const bool users_board : {true, false}) {
    SCOPED_TRACE(users_board ? "a board of the user's" : "root's board, BULL nobody's");
    Board board;
    set_up(board, BulletinFolder{"BULL"});
    if (users_board) {
      give_to(board, user);
    } else {
      give_bulletin_directory_to_nobody(board);
    }
    for (const int night : {1, 2}) {
      SCOPED_TRACE(night);
      const Board::Result result = run(Launch(board.dir()));
      if (!users_board) {
        EXPECT_EQ(result.exit_code, 75) << result.output;
        EXPECT_TRUE(result.output.ends_with(report("Path/File access error", "0401:0000")))
            << result.output;
        EXPECT_FALSE(board.exists("BULL/STATS.ANS"));
        continue;
      }
      EXPECT_EQ(result.exit_code, 0) << result.output;
      for (const char* name : {"BULL/STATS.ANS", "BULL/STATS.BBS"}) {
        EXPECT_EQ(owner_of(board.path(name)), user.id()) << name;
        EXPECT_EQ(group_of(board.path(name)), user.id()) << name;
      }
    }
  }
}

}  // namespace
}  // namespace quilmb::testing
