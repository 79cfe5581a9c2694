// DOS drive letters in QUILMB.CFG, mapped to Linux directories by
// QUILMB_DRIVE_<letter>: the lookup below the drive's directory goes without
// regard to case, and new bulletins take their names as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

// A drive directory "c" of lower-case names, as an emulator may hold it,
// with the user file in bbs/data and its own directory, in both.
void set_up_drive(const Board& board, const std::string& users_line,
                  const std::string& bulletins_line) {
  board.write("QUILMB.CFG", config_text({"The Quiet Harbour BBS", "unused", users_line,
                                         bulletins_line, "Welcome, caller!", "See you soon."}));
  const std::string users = users_file(17, BoardSetup{}.dates);
  board.write("c/bbs/data/users.dat", users);
  board.write("c/data/users.dat", users);
  board.write("c/bbs/bull/old.txt", "");
  // Where `..` from the drive's root would climb to: the board itself.
  board.write("bbs/data/users.dat", users);
  board.write("bbs/bull/old.txt", "");
}

TEST(Drives, MappedDrivesFindTheFilesBelowTheirDirectory) {
  Board reference;
  BoardSetup without_old;
  without_old.old_bulletins = false;
  set_up(reference, without_old);
  ASSERT_EQ(run(Launch(reference.dir())).exit_code, 0);

  const struct Case {
    std::string what;
    std::string users_line;
    std::string bulletins_line;
    std::string bulletins;  // where they are written, below the board
  } cases[] = {
      {"upper-case drive", "C:\\BBS\\DATA\\", "C:\\BBS\\BULL\\STATS", "c/bbs/bull/STATS"},
      {"lower-case drive and slashes", "c:/bbs/data/", "c:/Bbs/Bull/Stats", "c/bbs/bull/Stats"},
      {"no separator: from the drive's root", "C:DATA\\", "C:STATS", "c/STATS"},
      // As on DOS, `..` at the drive's root stays there.
      {"`..` at the drive's root", "C:\\..\\BBS\\DATA\\", "C:\\..\\BBS\\BULL\\STATS",
       "c/bbs/bull/STATS"},
      {"`..` past the drive's root", "c:..\\..\\bbs\\data\\",
       "C:\\BBS\\..\\..\\..\\BBS\\BULL\\STATS", "c/bbs/bull/STATS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    set_up_drive(board, c.users_line, c.bulletins_line);
    const Snapshot before = snapshot(board);
    Launch launch(board.dir());
    launch.env = {"QUILMB_DRIVE_C=" + board.path("c")};
    const Board::Result result = run(launch);
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(board.read(c.bulletins + ".ANS"), reference.read("STATS.ANS"));
    EXPECT_EQ(board.read(c.bulletins + ".BBS"), reference.read("STATS.BBS"));
    EXPECT_EQ(differences(snapshot(board), before),
              (std::vector<std::string>{c.bulletins + ".ANS is new", c.bulletins + ".BBS is new"}));
  }
}

TEST(Drives, MissingMappedDirectoriesAndUnmappedDrives) {
  const struct Case {
    std::string what;
    std::string users_line;
    std::string drive_c;  // below the board; empty: not mapped
    std::string report;
  } cases[] = {
      {"mapped directory missing", "C:\\BBS\\DATA\\", "nowhere",
       "Device unavailable in module QUILMB10 at address 0201:0000"},
      {"mapped to a file", "C:\\BBS\\DATA\\", "c/data/users.dat",
       "Device unavailable in module QUILMB10 at address 0201:0000"},
      {"missing directory on a mapped drive", "C:\\BBS\\GONE\\", "c",
       "Path not found in module QUILMB10 at address 0201:0000"},
      {"another drive than the mapped one", "D:\\BBS\\DATA\\", "c",
       "Path not found in module QUILMB10 at address 0201:0000"},
      {"not mapped, with a separator", "C:\\BBS\\DATA\\", "",
       "Path not found in module QUILMB10 at address 0201:0000"},
      {"not mapped, without one", "C:DATA\\", "",
       "Device unavailable in module QUILMB10 at address 0201:0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    set_up_drive(board, c.users_line, "STATS");
    const Snapshot before = snapshot(board);
    Launch launch(board.dir());
    if (!c.drive_c.empty()) launch.env = {"QUILMB_DRIVE_C=" + board.path(c.drive_c)};
    const Board::Result result = run(launch);
    EXPECT_TRUE(result.output.ends_with("\r\n" + c.report + "\r\n")) << result.output;
    EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace quilmb::testing
