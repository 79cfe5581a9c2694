// A name whose steps differ in case from the entries lists each directory
// once for its matches, however many of its steps meet that directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

TEST(CaseListing, ADirectoryIsListedOnceForAllTheStepsThatMeetIt) {
  if (program_is_windows()) GTEST_SKIP() << "Windows matches case itself";
  Board board;
  BoardSetup setup;
  setup.users_path = "DATA/";
  set_up(board, setup);
  // Each "data" is looked up in the board's directory, where DATA is.
  board.write("QUILMB.CFG", config_with("Steps", "data\\..\\data\\..\\data\\..\\data\\", "STATS"));
  const std::string trace = board.dir() + ".trace";
  Launch launch(board.dir(), true);
  launch.env = {"QUILMB_FAULT_TRACE=" + trace};
  const Board::Result result = run(launch);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  const std::string calls = read_file(trace);
  unlink(trace.c_str());
  const std::string before_users = calls.substr(0, calls.find("open USERS.DAT\n"));
  int listings = 0;
  for (std::size_t at = before_users.find("list "); at != std::string::npos;
       at = before_users.find("list ", at + 1)) {
    ++listings;
  }
  EXPECT_EQ(listings, 1) << calls;
}

}  // namespace
}  // namespace quilmb::testing
