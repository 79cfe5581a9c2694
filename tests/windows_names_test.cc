// Names Windows keeps for its devices and its other namespaces: the Windows
// build refuses them with Bad file name before it touches any file, and
// creates nothing; on Linux a file called CON is a file like any other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

TEST(WindowsNames, DeviceAndNamespaceNamesAreBadFileNamesOnWindows) {
  const bool windows = program_is_windows();
  const struct Case {
    std::string users_path;
    std::string bulletin_base;
    std::string place;          // of the refusal on Windows
    std::string made_on_linux;  // the bulletin base below the board; empty: Windows only
  } cases[] = {
      {"", "CON", "0401:0000", "CON"},
      {"", "nul", "0401:0000", "nul"},
      {"", "COM\xFD", "0401:0000", "COM\xFD"},  // COM and the superscript two
      {"", "LPT1.TXT\\STATS", "0401:0000", "LPT1.TXT/STATS"},
      {"", "BULL\\ConOut$ .x\\STATS", "0401:0000", "BULL/ConOut$ .x/STATS"},
      {"AUX\\", "STATS", "0201:0000", "STATS"},
      {"", "\\\\.\\C:\\STATS", "0401:0000", ""},
      {"", "//./NUL", "0401:0000", ""},
  };
  for (const Case& c : cases) {
    if (!windows && c.made_on_linux.empty()) continue;
    SCOPED_TRACE(c.users_path + c.bulletin_base);
    Board board;
    BoardSetup setup;
    setup.users_path = c.users_path;
    setup.bulletin_base = c.bulletin_base;
    setup.old_bulletins = false;
    set_up(board, setup);
    if (!c.made_on_linux.empty()) {
      std::filesystem::create_directories(
          std::filesystem::path(board.path(c.made_on_linux)).parent_path());
    }
    const std::vector<std::string> before = board.entries();
    const Board::Result result = run(Launch(board.dir()));
    if (windows) {
      EXPECT_EQ(result.exit_code, 64);
      EXPECT_TRUE(result.output.ends_with(report("Bad file name", c.place))) << result.output;
      EXPECT_EQ(board.entries(), before);
    } else {
      EXPECT_EQ(result.exit_code, 0) << result.output;
      EXPECT_TRUE(board.exists(c.made_on_linux + ".ANS"));
      EXPECT_TRUE(board.exists(c.made_on_linux + ".BBS"));
    }
  }
}

}  // namespace
}  // namespace quilmb::testing
