// A configuration or user file that is not a regular file: a FIFO that no
// one writes, or a device. The run ends at once with "Path/File access
// error"; timeout(1) turns a run that would wait for ever into a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

TEST(FifoAndDevice, AFifoOrADeviceEndsTheRunAtOnce) {
  Board normal;
  set_up(normal);
  const std::string shown = run(Launch(normal.dir())).output;
  const struct {
    std::string what;
    std::string file;
    std::function<void(const std::string&)> make;
    int states;  // display states drawn before the failure
    std::string place;
  } cases[] = {
      {"QUILMB.CFG a FIFO", "QUILMB.CFG", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
       0, "0101:0000"},
      {"USERS.DAT a FIFO", "USERS.DAT", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
       1, "0201:0000"},
      {"USERS.DAT a link to /dev/zero", "USERS.DAT",
       [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }, 1,
       "0201:0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    set_up(board);
    std::filesystem::remove(board.path(c.file));
    c.make(board.path(c.file));
    // A snapshot would read the FIFO: the entries and the bulletins instead.
    const std::vector<std::string> entries = board.entries();
    Launch launch(board.dir());
    launch.prefix = {"timeout", "20"};
    const Board::Result result = run(launch);
    EXPECT_EQ(result.exit_code, 75);
    EXPECT_EQ(result.output,
              display_part(shown, c.states) + report("Path/File access error", c.place));
    EXPECT_EQ(board.entries(), entries);
    EXPECT_EQ(board.read("STATS.ANS"), kOldAnsi);
    EXPECT_EQ(board.read("STATS.BBS"), kOldPlain);
  }
}

}  // namespace
}  // namespace quilmb::testing
