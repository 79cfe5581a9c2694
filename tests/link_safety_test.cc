// Root's run where nobody (65534) may make the bulletins links to anything:
// on a board of nobody's, the run becomes nobody and the kernel refuses what
// nobody may not touch; on a board of root's with a bulletin directory of
// nobody's, the run stays root and its walk refuses a step from nobody's
// directory or link to an entry of root's. Either way nothing of root's
// changes; links that keep to one owner are followed. Root is needed to
// give files away.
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

  BoardSetup in_bull;
  in_bull.bulletin_base = "BULL\\STATS";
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
  for (const Case& c : refused) {
    for (const bool nobodys_board : {true, false}) {
      SCOPED_TRACE(c.what +
                   (nobodys_board ? ", a board of nobody's" : ", root's board with BULL nobody's"));
      Board board;
      set_up(board, in_bull);
      c.make_links(board);
      if (nobodys_board) {
        give_to_nobody(board);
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

  // Followed: nobody's link to nobody's file, the owner kept; and, on a
  // board of root's, root's link to root's file.
  for (const bool nobodys : {true, false}) {
    SCOPED_TRACE(nobodys ? "nobody's link to nobody's file" : "root's link to root's file");
    Board board;
    set_up(board, in_bull);
    board.write("BULL/real/STATS.ANS", kOldAnsi);
    std::filesystem::remove(board.path("BULL/STATS.ANS"));
    std::filesystem::create_symlink("real/STATS.ANS", board.path("BULL/STATS.ANS"));
    if (nobodys) give_to_nobody(board);
    const Board::Result result = run(Launch(board.dir()));
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(result.output, shown);
    EXPECT_EQ(board.read("BULL/real/STATS.ANS"), normal.read("BULL/STATS.ANS"));
    EXPECT_EQ(owner_of(board.path("BULL/real/STATS.ANS")), nobodys ? kNobody : 0);
    EXPECT_TRUE(std::filesystem::is_symlink(board.path("BULL/STATS.ANS")));
  }
}

// Root's nightly run writing into a directory of nobody's: the bulletins it
// makes are nobody's, so that its next run (and nobody's own) replaces them
// as well. On a board of nobody's the run is nobody's; on a board of root's
// whose line 4 names nobody's directory, root gives them to nobody.
TEST(LinkSafety, BulletinsRootMakesInADirectoryOfNobodysAreNobodys) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a board to nobody needs root";
  for (const bool nobodys_board : {true, false}) {
    SCOPED_TRACE(nobodys_board ? "a board of nobody's" : "root's board, BULL nobody's");
    Board board;
    BoardSetup setup;
    setup.bulletin_base = "BULL\\STATS";
    setup.old_bulletins = false;
    set_up(board, setup);
    std::filesystem::create_directory(board.path("BULL"));
    if (nobodys_board) {
      give_to_nobody(board);
    } else {
      give_bulletin_directory_to_nobody(board);
    }
    for (const int night : {1, 2}) {
      SCOPED_TRACE(night);
      const Board::Result result = run(Launch(board.dir()));
      EXPECT_EQ(result.exit_code, 0) << result.output;
      for (const char* name : {"BULL/STATS.ANS", "BULL/STATS.BBS"}) {
        EXPECT_EQ(owner_of(board.path(name)), kNobody) << name;
        EXPECT_EQ(group_of(board.path(name)), kNobody) << name;
      }
    }
  }
}

}  // namespace
}  // namespace quilmb::testing
