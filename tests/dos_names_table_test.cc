// One table of DOS names in lines 3 and 4 of QUILMB.CFG, run on Linux and
// against quilmb.exe under wine (scripts/windows-test): each name ends with
// the same exit code and report on both. Drive Z: is the root of the file
// system on both, as wine makes it and as QUILMB_DRIVE_Z=/ maps it; no build
// has a drive Q:.
#include <gtest/gtest.h>

#include <string>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

// The board's directory as a DOS name on drive Z:, with its closing '\'.
std::string on_drive_z(const Board& board) {
  std::string name = "Z:" + board.dir() + "/";
  for (char& byte : name) {
    if (byte == '/') byte = '\\';
  }
  return name;
}

// The board's own directory as its parent sees it, "..\board\".
std::string from_parent(const Board& board) {
  return "..\\" + board.dir().substr(board.dir().rfind('/') + 1) + "\\";
}

TEST(DosNamesTable, EachNameEndsAlikeOnLinuxAndWindows) {
  const struct Case {
    std::string what;
    std::string users_path;     // "@" stands for the board on drive Z:, "^" from its parent
    std::string bulletin_base;  // the same
    int exit_code;
    std::string message;  // of the report; none for a run that ends well
    std::string place;
  } cases[] = {
      {"no drive Q:, then \\", "Q:\\BBS\\", "STATS", 76, "Path not found", "0201:0000"},
      {"no drive Q:, then /", "q:/BBS/", "STATS", 76, "Path not found", "0201:0000"},
      {"no drive Q:, its root", "Q:\\", "STATS", 76, "Path not found", "0201:0000"},
      {"no drive Q:, no separator", "Q:BBS\\", "STATS", 68, "Device unavailable", "0201:0000"},
      {"no drive Q: for the bulletins", "", "Q:\\OUT\\STATS", 76, "Path not found", "0401:0000"},
      {"no drive Q: for the bulletins, no separator", "", "q:STATS", 68, "Device unavailable",
       "0401:0000"},
      {"drive Z:, the board", "@", "@STATS", 0, "", ""},
      {"drive Z:, slashes and a lower-case letter", "@DATA/", "@out/STATS", 0, "", ""},
      {"drive Z:, a missing directory", "@NOWHERE\\", "STATS", 76, "Path not found", "0201:0000"},
      {"drive Z:, a missing bulletin directory", "", "@NOWHERE\\STATS", 76, "Path not found",
       "0401:0000"},
      {"a missing directory, \\", "NOWHERE\\", "STATS", 76, "Path not found", "0201:0000"},
      {"a missing directory, /", "", "NOWHERE/STATS", 76, "Path not found", "0401:0000"},
      {"a missing directory below one that is there", "DATA\\NOWHERE\\", "STATS", 76,
       "Path not found", "0201:0000"},
      {"relative: a directory of the board", "DATA\\", "out\\STATS", 0, "", ""},
      {"..: the board from its parent", "^", "^out/STATS", 0, "", ""},
      {"..: a missing directory beside the board", "..\\NOWHERE\\", "STATS", 76,
       "Path not found", "0201:0000"},
      {"from the root: a missing directory", "\\NOWHERE\\", "STATS", 76, "Path not found",
       "0201:0000"},
      {"UNC: a server that is not there", "\\\\NOSERVER\\SHARE\\", "STATS", 76, "Path not found",
       "0201:0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    const auto named = [&](const std::string& line) {
      if (line.starts_with("@")) return on_drive_z(board) + line.substr(1);
      if (line.starts_with("^")) return from_parent(board) + line.substr(1);
      return line;
    };
    board.write("QUILMB.CFG", config_with("The Quiet Harbour BBS", named(c.users_path),
                                          named(c.bulletin_base)));
    const std::string users = users_file(17, BoardSetup{}.dates);
    board.write("USERS.DAT", users);
    board.write("DATA/USERS.DAT", users);
    board.write("out/.keep", "");
    Launch launch(board.dir());
    launch.env = {"QUILMB_DRIVE_Z=/"};
    const Board::Result result = run(launch);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.output;
    if (c.exit_code == 0) continue;
    EXPECT_TRUE(result.output.ends_with(report(c.message, c.place))) << result.output;
    EXPECT_FALSE(board.exists("STATS.ANS"));
  }
}

}  // namespace
}  // namespace quilmb::testing
