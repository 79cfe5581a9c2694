#include "stats/scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rt/error.h"
#include "stats/range_scan.h"
#include "stats/scan_plan.h"
#include "stats/tally.h"
#include "system/clock.h"
#include "system/files.h"

namespace quilmb::stats {
namespace {

namespace fs = std::filesystem;

// Today's date as a record's last-call text, "MM-DD-YY": class 1.
std::string todays_date() {
  const std::string today = rt::system_date_text();
  return today.substr(0, 6) + today.substr(8, 2);
}

std::string record_with(std::string_view date) {
  std::string record(kRecordSize, 'x');
  record.replace(kLastCallOffset, date.size(), date);
  return record;
}

// A board directory holding USERS.DAT.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quilmb-scan-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string users_path() const { return dir_ + "USERS.DAT"; }
  void write_users(const std::string& bytes) const {
    std::ofstream(users_path(), std::ios::binary).write(bytes.data(), std::ssize(bytes));
  }
  AgeStats scan() const { return scan_users(dir_); }

  std::string dir_;
};

// Usual dates of several classes among dates only the general rule reads.
std::string mixed_users(std::size_t records) {
  const std::string dates[] = {todays_date(), "11-02-26", "06-15-98", " 1-15-26", "01/15/26",
                               std::string(8, '\0'), "        ", ".5-01-26", "12-31-99",
                               "1E-05-26", "09-01-26", "07-04-25", "-3-+4-2 "};
  std::string users;
  for (std::size_t r = 0; r < records; ++r) {
    users += record_with(dates[(r * 7 + r / 5) % std::size(dates)]);
  }
  return users;
}

// The statistics of those users by the rules, record by record.
AgeStats by_the_rules(const std::string& users) {
  const Today today = today_from_clock();
  const std::uint64_t records = users.size() / kRecordSize;
  ClassTally tally{};
  for (std::uint64_t r = 2; r <= records; ++r) {
    ++tally[record_class(
        today, std::string_view(users).substr((r - 1) * kRecordSize + kLastCallOffset, kDateLength),
        r)];
  }
  AgeStats stats;
  stats.user_count = static_cast<float>(records);
  set_class_counts(stats, tally);
  return stats;
}

// The fewest users whose records are shared out among this many threads.
std::uint64_t users_for_threads(unsigned threads) {
  return (threads * kWindowsPerThread - 1) * kRecordsPerWindow + 2;
}

TEST(ScanPlan, RangesAreWholeWindowsInRecordOrderCoveringEveryRecordFrom2) {
  const unsigned most = kMostThreads;
  const struct {
    std::uint64_t users;
    unsigned hardware;
    unsigned threads;
  } cases[] = {
      {0, 16, 1},
      {1, 16, 1},
      {1000, 16, 1},  // a small board: the calling thread alone
      {users_for_threads(2) - 1, 16, 1},
      {users_for_threads(2), 16, 2},
      {users_for_threads(2) + 1, 16, 2},
      {users_for_threads(most), 16, most},
      {users_for_threads(most) * 100, 16, most},
      {users_for_threads(most), 2, 2},  // no more than the machine has
      {users_for_threads(most), 4, 4},  // a Raspberry Pi's four cores
      {users_for_threads(most), 0, 1},  // a machine that does not say
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.users);
    EXPECT_EQ(scan_threads(c.users, c.hardware), c.threads);
    for (unsigned threads : {1u, c.threads, 3u, 7u}) {
      const std::vector<RecordRange> ranges = scan_ranges(c.users, threads);
      const std::uint64_t windows = c.users < 2 ? 0 : (c.users - 2) / kRecordsPerWindow + 1;
      EXPECT_EQ(ranges.size(), std::min<std::uint64_t>(threads, windows)) << threads;
      std::uint64_t next = 2;
      for (const RecordRange& range : ranges) {
        EXPECT_EQ(range.first, next);
        EXPECT_GT(range.count, 0u);
        if (&range != &ranges.back()) {
          EXPECT_EQ(range.count % kRecordsPerWindow, 0u);
        }
        next += range.count;
      }
      EXPECT_EQ(next, std::max<std::uint64_t>(c.users + 1, 2)) << threads;
    }
  }
}

TEST_F(ScanTest, EveryRecordIsCountedByTheRulesAcrossReadsWindowsAndThreads) {
  // Around the 4,096-record blocks, the windows and the sizes where more
  // threads take part, some with a partial record at the end, which is never
  // read.
  const struct {
    std::uint64_t records;
    std::size_t extra_bytes;
  } cases[] = {{0, 0},
               {1, 255},
               {2, 0},
               {3, 100},
               {4097, 0},
               {4098, 0},
               {kRecordsPerWindow + 1, 0},
               {kRecordsPerWindow + 2, 1},
               {kRecordsPerWindow + 3, 0},
               {40000, 200},
               {users_for_threads(2) - 1, 0},
               {users_for_threads(2) + 1, 10},
               {users_for_threads(kMostThreads) + kRecordsPerWindow / 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    const std::string users = mixed_users(c.records);
    write_users(users + record_with("%%-%%-%%").substr(0, c.extra_bytes));
    const AgeStats expected = by_the_rules(users);
    const AgeStats stats = scan();
    EXPECT_EQ(stats.user_count, expected.user_count);
    EXPECT_EQ(stats.class_count, expected.class_count);
  }
}

TEST_F(ScanTest, ARejectedDatePieceNamesItsRecordInAnyWindow) {
  for (std::uint64_t bad : {2, 4097, 4098, 16385, 16386, 40000}) {
    std::string users;
    for (std::uint64_t r = 1; r <= 40000; ++r) {
      users += record_with(r == bad ? "01-%1-26" : "07-04-25");
    }
    write_users(users);
    try {
      scan();
      ADD_FAILURE() << "no error for record " << bad;
    } catch (const rt::RunError& error) {
      EXPECT_EQ(error.number(), rt::kTypeMismatch) << bad;
      EXPECT_EQ(error.place().operation, rt::Operation::kDatePiece) << bad;
      EXPECT_EQ(error.place().detail, bad);
    }
  }
}

TEST_F(ScanTest, OfRejectedDatesInSeveralThreadsRangesTheLowestRecordIsReported) {
  // Record numbers here stay within four hex digits, so that the place
  // names each one: ranges of a few windows each.
  const std::uint64_t users = 4 * kRecordsPerWindow + 1;
  const std::vector<RecordRange> ranges = scan_ranges(users, 4);
  ASSERT_EQ(ranges.size(), 4u);
  const auto in_range = [&](std::size_t range, std::uint64_t into) {
    return ranges[range].first + into;
  };
  const struct {
    std::vector<std::uint64_t> bad;
    std::uint64_t reported;
  } cases[] = {
      {{in_range(1, 5), in_range(2, 0), in_range(3, 7)}, in_range(1, 5)},
      {{in_range(3, 0), in_range(0, kRecordsPerWindow - 1)}, in_range(0, kRecordsPerWindow - 1)},
      {{in_range(2, 9), in_range(2, 3), in_range(3, 1)}, in_range(2, 3)},
      {{in_range(3, ranges[3].count - 1)}, users},
  };
  std::string good;
  for (std::uint64_t r = 1; r <= users; ++r) good += record_with("07-04-25");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    std::string bytes = good;
    for (const std::uint64_t r : c.bad) {
      bytes.replace((r - 1) * kRecordSize + kLastCallOffset, kDateLength, "01-%1-26");
    }
    write_users(bytes);
    // Each range through its own thread, as for a larger file.
    rt::ReadFile file = rt::ReadFile::open(users_path());
    try {
      scan_records(file, today_from_clock(), ranges);
      ADD_FAILURE() << "no error";
    } catch (const rt::RunError& error) {
      EXPECT_EQ(error.number(), rt::kTypeMismatch);
      EXPECT_EQ(error.place().detail, c.reported);
    }
  }
}

// True once path appears among the files mapped by process pid.
bool maps_file(pid_t pid, const std::string& path) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with(" " + path)) return true;
  }
  return false;
}

TEST_F(ScanTest, AFileCutShortUnderTheScanReadsAsNulRecordsFromWhereItEnds) {
  // 1 GiB, of which the first 20,000 records hold today's date and the rest
  // is a hole, scanned by as many threads as the scan takes. As soon as the
  // scan maps the file, a second process cuts it back to those 20,000
  // records, inside a window of the first range: what follows is gone, in
  // every thread's range, and reads as NUL dates whenever the scan reaches it.
  constexpr std::uint64_t kKept = 20000;
  constexpr std::uint64_t kRecords = std::uint64_t{1} << 22;
  std::string kept;
  for (std::uint64_t r = 0; r < kKept; ++r) kept += record_with(todays_date());
  write_users(kept);
  fs::resize_file(users_path(), kRecords * kRecordSize);

  const pid_t scanner = getpid();
  const pid_t cutter = fork();
  ASSERT_GE(cutter, 0);
  if (cutter == 0) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!maps_file(scanner, users_path())) {
      if (std::chrono::steady_clock::now() > give_up) _exit(2);
    }
    if (truncate(users_path().c_str(), kKept * kRecordSize) != 0) _exit(3);
    // Still mapped: the scan went on after the cut.
    _exit(maps_file(scanner, users_path()) ? 0 : 4);
  }
  struct sigaction before {};
  sigaction(SIGBUS, nullptr, &before);
  const AgeStats stats = scan();
  int status = 0;
  ASSERT_EQ(waitpid(cutter, &status, 0), cutter);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "2: never mapped, 3: not cut, 4: cut after the scan";

  EXPECT_EQ(stats.user_count, static_cast<float>(kRecords));  // as it was when opened
  const int nul_class =
      record_class(today_from_clock(), std::string(kDateLength, '\0'), kKept + 1) - 1;
  ASSERT_NE(nul_class, 0);
  std::array<float, kClassCount> counts{};
  counts[0] = kKept - 1;
  counts[nul_class] = static_cast<float>(kRecords - kKept);
  EXPECT_EQ(stats.class_count, counts);
  struct sigaction after {};
  sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(SingleCount, StopsWhereAddingOneNoLongerChangesASingle) {
  float count = 0;
  std::uint64_t users = 0;
  for (std::uint64_t check : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{12345},
                              (std::uint64_t{1} << 24) - 1, std::uint64_t{1} << 24,
                              (std::uint64_t{1} << 24) + 1, (std::uint64_t{1} << 24) + 3}) {
    for (; users < check; ++users) count += 1;
    EXPECT_EQ(single_count(check), count) << check;
  }
  EXPECT_EQ(single_count(std::uint64_t{1} << 40), 16777216.0f);
}

}  // namespace
}  // namespace quilmb::stats
