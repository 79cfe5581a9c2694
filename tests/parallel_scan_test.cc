// Whole runs on a user file large enough to be scanned by several threads,
// with the fault library refusing maps and failing reads at a given offset
// of the file: whichever thread meets a fault, the run reports what a scan
// in record order would have met first, and counts what it would have.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"
#include "stats/scan_plan.h"

namespace quilmb::testing {
namespace {

using stats::kRecordsPerBlock;
using stats::kRecordsPerWindow;

// Four threads' ranges, where a machine has them, whose record numbers stay
// within the four hex digits of a report.
constexpr unsigned kThreads = 4;
constexpr std::uint64_t kRecords = kThreads * stats::kWindowsPerThread * kRecordsPerWindow + 1;

std::uint64_t range_first(unsigned range) {
  return stats::scan_ranges(kRecords, {kRecordsPerWindow, kThreads}).at(range).first;
}

// Where the file's bytes of a record are read, and where the map of the
// window starting at a record starts.
std::uint64_t read_offset(std::uint64_t record) { return (record - 1) * 256; }
std::uint64_t map_offset(std::uint64_t record) { return (record - 2) * 256; }

std::string no_map() { return "QUILMB_FAULT_NO_MAP=" + std::to_string(ENODEV); }

// Injects errno into the first call of op at that offset of the user file.
std::vector<std::string> fail_at(const std::string& op, std::uint64_t offset, int errno_value) {
  return {"QUILMB_FAULT_OP=" + op, "QUILMB_FAULT_FILE=USERS.DAT",
          "QUILMB_FAULT_OFFSET=" + std::to_string(offset), "QUILMB_FAULT_CALL=1",
          "QUILMB_FAULT_ERRNO=" + std::to_string(errno_value)};
}

std::string place(int operation, std::uint64_t record) {
  char text[16];
  std::snprintf(text, sizeof text, "02%02X:%04X", operation, static_cast<unsigned>(record));
  return text;
}

class ParallelScan : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(stats::scan_plan(kRecords, kThreads), (stats::ScanPlan{kRecordsPerWindow, kThreads}));
    // The reference board's user file and a run's.
    const std::string lacking = reference_.room_lacking_for(2 * kRecords * 256);
    if (!lacking.empty()) GTEST_SKIP() << lacking;
    BoardSetup setup;
    setup.records = kRecords;
    set_up(reference_, setup);
    users_ = reference_.read("USERS.DAT");
    normal_ = run_with({});
    ASSERT_EQ(normal_.exit_code, 0) << normal_.output;
  }

  // A run on a new board with those users, the fault library taking part.
  Board::Result run_with(const std::vector<std::string>& env, const std::string& users = "") {
    Board board;
    BoardSetup setup;
    setup.records = 0;
    set_up(board, setup);
    board.write("USERS.DAT", users.empty() ? users_ : users);
    Launch launch(board.dir(), true);
    launch.env = env;
    Board::Result result = run(launch);
    plain_ = board.read("STATS.BBS");
    return result;
  }

  std::string with_refused_date(std::uint64_t record) const {
    std::string users = users_;
    users.replace((record - 1) * 256 + 109, 8, "01-%1-26");
    return users;
  }

  std::string failure(const std::string& message, const std::string& where) const {
    return display_part(normal_.output, 1) + report(message, where);
  }

  Board reference_;
  std::string users_;
  Board::Result normal_;
  std::string plain_;
};

TEST_F(ParallelScan, MapsRefusedInAllThreadsOrInOneGiveTheSameCounts) {
  const std::string plain = plain_;
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{no_map()}, fail_at("mmap", map_offset(range_first(2)), ENOMEM),
        fail_at("mmap", map_offset(range_first(1) + kRecordsPerWindow), ENOMEM)}) {
    SCOPED_TRACE(env.front());
    const Board::Result result = run_with(env);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(result.output, normal_.output);
    EXPECT_EQ(plain_, plain);
  }
}

TEST_F(ParallelScan, TheFailureOfTheLowestRecordIsReportedWhicheverThreadMeetsIt) {
  const std::uint64_t early_date = range_first(1) + 5;
  const std::uint64_t late_block = range_first(3) + kRecordsPerBlock;
  const std::uint64_t early_block = range_first(1);
  const std::uint64_t late_date = range_first(3) + 7;
  const struct {
    std::string what;
    std::string users;
    std::vector<std::string> env;
    std::string message;
    int exit_code;
    std::string place;
  } cases[] = {
      {"a refused date before a failed read", with_refused_date(early_date),
       fail_at("pread", read_offset(late_block), EIO), "Type mismatch", 13,
       place(0x05, early_date)},
      {"a failed read before a refused date", with_refused_date(late_date),
       fail_at("pread", read_offset(early_block), EIO), "Device I/O error", 57,
       place(0x04, early_block)},
      {"a refused date in the block of a failed read", with_refused_date(early_block + 1),
       fail_at("pread", read_offset(early_block), EIO), "Device I/O error", 57,
       place(0x04, early_block)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> env = c.env;
    env.push_back(no_map());
    const Board::Result result = run_with(env, c.users);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.output, failure(c.message, c.place));
  }
}

}  // namespace
}  // namespace quilmb::testing
