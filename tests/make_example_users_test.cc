// make-example-users writes the example board's user file, of any number of
// records, with users in every class; it answers --help and refuses what it
// does not take without writing a file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

// The counts add up to 191, one less than the 192 records of the default file, because the runs
// below expect one record that is not counted as a user.
constexpr std::array<long, 13> kExampleCounts = {41, 27, 19, 15, 12, 10, 8, 7, 6, 5, 4, 4, 33};

// make-example-users, with the clock of the run that follows it; a program
// of this machine, whatever build the program under test is.
CaughtRun make_users(const Board& board, const std::vector<std::string>& arguments) {
  // Launched on the board's directory, so a bare USERS.DAT among the arguments names the board's
  // own file, which the test then reads back.
  Launch launch(board.dir());
  launch.command = {QUILMB_MAKE_USERS};
  launch.fake_clock = QUILMB_FAKE_CLOCK;
  launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
  return run_with_error_to_file(launch);
}

TEST(MakeExampleUsers, WritesTheRecordsAskedForWithTheExamplesShares) {
  // The option comes in its long and short forms, with its value attached or as the next argument,
  // before the file or after it. The first case gives no number and must yield 192 records.
  const struct {
    std::vector<std::string> arguments;
    std::size_t records;
  } cases[] = {
      {{"USERS.DAT"}, 192},
      {{"--records=1000", "USERS.DAT"}, 1000},
      {{"USERS.DAT", "-n", "20000"}, 20000},
      {{"-n2", "USERS.DAT"}, 2},
      {{"--records", "1", "USERS.DAT"}, 1},
      {{"--records=0", "USERS.DAT"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    Board board;
    board.write("QUILMB.CFG", config_text({"Example", "unused", "", "STATS", "top", "bottom"}));
    const CaughtRun made = make_users(board, c.arguments);
    ASSERT_EQ(made.result.exit_code, 0) << made.error;
    EXPECT_EQ(made.result.output + made.error, "");
    const std::string users = board.read("USERS.DAT");
    EXPECT_EQ(users.size(), c.records * 256);
    // An empty file is checked for its size only. The sum expected below, records less one, would
    // be -1 here, which no counts can add up to.
    if (c.records == 0) continue;
    ASSERT_EQ(board.run().exit_code, 0);
    const std::array<long, 13> counts = shown_counts(board.read("STATS.BBS"));
    const long in_all = std::accumulate(counts.begin(), counts.end(), 0L);
    EXPECT_EQ(in_all, static_cast<long>(c.records) - 1);
    // Each class holds its share of the example's 191 users, rounded.
    for (std::size_t k = 0; k < counts.size(); ++k) {
      // For 1000 records in_all is 999, so class 1 has a share of 41 * 999 / 191, about 214.45,
      // and a count of 214 or 215 passes.
      const double share = static_cast<double>(kExampleCounts[k]) * in_all / 191;
      // A margin below one whole user lets a class round up or down, which rounded counts need if
      // they are still to add up to in_all. With two records the one user may thus stand in a
      // class whose share is well under one.
      EXPECT_LT(std::abs(static_cast<double>(counts[k]) - share), 1.0) << "class " << k + 1;
    }
    // At this size in_all is 191 and the shares are whole numbers, so the counts must match
    // exactly and not merely within the margin.
    if (c.records == 192) {
      EXPECT_EQ(counts, kExampleCounts);
    }
  }
}

TEST(MakeExampleUsers, HelpAndArgumentsItDoesNotTakeWriteNoFile) {
  const std::string usage_start = "Usage: make-example-users [--records=N] FILE\n";
  // 16777217 is 2^24 + 1, one past the last record that a scan reads. In the last case --records
  // takes the next argument as its value, so the file name is refused as a number.
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    std::string first_error_line;  // then the usage; empty for --help
  } cases[] = {
      {{"--help"}, 0, ""},
      {{"-h", "USERS.DAT"}, 0, ""},
      {{}, 2, "make-example-users: missing file operand\n"},
      {{"--bogus", "USERS.DAT"}, 2, "make-example-users: unrecognized option '--bogus'\n"},
      {{"-x", "USERS.DAT"}, 2, "make-example-users: invalid option -- 'x'\n"},
      {{"USERS.DAT", "MORE.DAT"}, 2, "make-example-users: extra operand 'MORE.DAT'\n"},
      {{"--records=ten", "USERS.DAT"}, 2, "make-example-users: invalid number of records 'ten'\n"},
      {{"-n", "16777217", "USERS.DAT"},
       2,
       "make-example-users: invalid number of records '16777217'\n"},
      {{"--records", "USERS.DAT"},
       2,
       "make-example-users: invalid number of records 'USERS.DAT'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    Board board;
    const CaughtRun made = make_users(board, c.arguments);
    EXPECT_EQ(made.result.exit_code, c.exit_code);
    if (c.exit_code == 0) {
      EXPECT_TRUE(made.result.output.starts_with(usage_start)) << made.result.output;
      EXPECT_EQ(made.error, "");
    } else {
      EXPECT_EQ(made.result.output, "");
      // The usage must follow the error line directly. Only its start is compared, so the text
      // after the first usage line may change freely.
      EXPECT_TRUE(made.error.starts_with(c.first_error_line + usage_start)) << made.error;
    }
    // The board starts without entries, so a file created before the arguments were refused would
    // show up here, under whatever name.
    EXPECT_EQ(board.entries(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace quilmb::testing
