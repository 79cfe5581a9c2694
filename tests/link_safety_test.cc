// Root's run on a board that belongs to nobody (65534), who may make its
// bulletins links to anything: a step from nobody's directory or link to an
// entry of root's is refused, and nothing of root's changes; links that keep
// to one owner are followed. Root is needed to give the board away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

constexpr uid_t kNobody = 65534;

void give_to_nobody(const Board& board) {
  ASSERT_EQ(chown(board.dir().c_str(), kNobody, kNobody), 0);
  for (const std::string& name : board.entries()) {
    ASSERT_EQ(lchown(board.path(name).c_str(), kNobody, kNobody), 0) << name;
  }
}

uid_t owner_of(const std::string& path) {
  struct stat info;
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_uid;
}

TEST(LinkSafety, RootsRunNeverStepsFromNobodysLinkToRootsFile) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a board to nobody needs root";
  // Root's private files, outside the board.
  Board private_dir;
  private_dir.write("secret", "root's own\n");
  ASSERT_EQ(chmod(private_dir.path("secret").c_str(), 0600), 0);
  const Snapshot root_files = snapshot(private_dir);

  Board normal;
  set_up(normal);
  const std::string shown = run(Launch(normal.dir())).output;
  BoardSetup in_bull;
  in_bull.bulletin_base = "BULL\\STATS";
  Board normal_in_bull;
  std::filesystem::create_directory(normal_in_bull.path("BULL"));
  set_up(normal_in_bull, in_bull);
  const std::string shown_in_bull = run(Launch(normal_in_bull.dir())).output;

  const struct Case {
    std::string what;
    std::string bulletin_base;
    std::function<void(const Board&)> make_links;  // nobody's
  } refused[] = {
      {"STATS.ANS a link to root's file", "STATS",
       [&](const Board& b) {
         std::filesystem::remove(b.path("STATS.ANS"));
         std::filesystem::create_symlink(private_dir.path("secret"), b.path("STATS.ANS"));
       }},
      {"BULL a link to root's directory", "BULL\\STATS",
       [&](const Board& b) { std::filesystem::create_symlink(private_dir.dir(), b.path("BULL")); }},
      {"a chain that turns to root's file at its second link", "STATS",
       [&](const Board& b) {
         std::filesystem::remove(b.path("STATS.ANS"));
         std::filesystem::create_symlink("hop", b.path("STATS.ANS"));
         std::filesystem::create_symlink(private_dir.path("secret"), b.path("hop"));
       }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    BoardSetup setup;
    setup.bulletin_base = c.bulletin_base;
    setup.old_bulletins = c.bulletin_base == "STATS";
    Board board;
    set_up(board, setup);
    c.make_links(board);
    give_to_nobody(board);
    const Snapshot before = snapshot(board);
    const Board::Result result = run(Launch(board.dir()));
    EXPECT_EQ(result.exit_code, 75);
    EXPECT_EQ(result.output, display_part(setup.old_bulletins ? shown : shown_in_bull, 2) +
                                 report("Path/File access error", "0401:0000"));
    EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
    EXPECT_EQ(differences(snapshot(private_dir), root_files), std::vector<std::string>{});
  }

  // Followed: nobody's link to nobody's file, the owner kept; and, on a
  // board of root's, root's link to root's file.
  for (const bool nobodys : {true, false}) {
    SCOPED_TRACE(nobodys ? "nobody's link to nobody's file" : "root's link to root's file");
    Board board;
    set_up(board);
    board.write("real/STATS.ANS", kOldAnsi);
    std::filesystem::remove(board.path("STATS.ANS"));
    std::filesystem::create_symlink("real/STATS.ANS", board.path("STATS.ANS"));
    if (nobodys) give_to_nobody(board);
    const Board::Result result = run(Launch(board.dir()));
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(result.output, shown);
    EXPECT_EQ(board.read("real/STATS.ANS"), normal.read("STATS.ANS"));
    EXPECT_EQ(owner_of(board.path("real/STATS.ANS")), nobodys ? kNobody : 0);
    EXPECT_TRUE(std::filesystem::is_symlink(board.path("STATS.ANS")));
  }
}

// Root's nightly run on a board of nobody's: the bulletins it makes are
// nobody's, so that its next run (and nobody's own) replaces them as well.
TEST(LinkSafety, BulletinsRootMakesOnABoardOfNobodysAreNobodys) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a board to nobody needs root";
  Board board;
  BoardSetup setup;
  setup.old_bulletins = false;
  set_up(board, setup);
  give_to_nobody(board);
  for (const int night : {1, 2}) {
    SCOPED_TRACE(night);
    const Board::Result result = run(Launch(board.dir()));
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(owner_of(board.path("STATS.ANS")), kNobody);
    EXPECT_EQ(owner_of(board.path("STATS.BBS")), kNobody);
  }
}

}  // namespace
}  // namespace quilmb::testing
