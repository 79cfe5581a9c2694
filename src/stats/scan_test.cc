// The user scan on files of every size around its blocks, windows and
// threads: what it counts and where it stops are those of the rules, record
// by record.
#include "stats/scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "stats/range_scan.h"
#include "stats/scan_plan.h"
#include "stats/scan_testing.h"
#include "stats/tally.h"
#include "system/read_file.h"

namespace quilmb::stats {
namespace {

// Usual dates of several classes among dates only the general rule reads.
std::string mixed_users(std::size_t records) {
  const std::string dates[] = {todays_date(),        "11-02-26", "06-15-98", " 1-15-26", "01/15/26",
                               std::string(8, '\0'), "        ", ".5-01-26", "12-31-99", "1E-05-26",
                               "09-01-26",           "07-04-25", "-3-+4-2 "};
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
    EXPECT_EQ(users_counted(stats), c.records > 0 ? c.records - 1 : 0) << "all but the first";
  }
}

TEST_F(ScanTest, ARejectedDatePieceNamesItsRecordInAnyWindow) {
  for (std::uint64_t bad : {2, 4097, 4098, 16385, 16386, 40000}) {
    std::string users;
    for (std::uint64_t r = 1; r <= 40000; ++r) {
      users += record_with(r == bad ? "01-%1-26" : "07-04-25");
    }
    write_users(users);
    SCOPED_TRACE(bad);
    const rt::RunError error = rt::error_of([&] { scan(); });
    EXPECT_EQ(error.number(), rt::kTypeMismatch) << bad;
    EXPECT_EQ(error.place().operation, rt::Operation::kDatePiece) << bad;
    EXPECT_EQ(error.place().detail, bad);
  }
}

TEST_F(ScanTest, OfRejectedDatesInSeveralThreadsRangesTheLowestRecordIsReported) {
  // Record numbers here stay within four hex digits, so that the place
  // names each one: ranges of a few windows each.
  const std::uint64_t users = 4 * kRecordsPerWindow + 1;
  const std::vector<RecordRange> ranges = scan_ranges(users, {kRecordsPerWindow, 4});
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
    system::ReadFile file = system::ReadFile::open(system::RunWalks(), users_path());
    const rt::RunError error =
        rt::error_of([&] { scan_records(file, today_from_clock(), ranges); });
    EXPECT_EQ(error.number(), rt::kTypeMismatch);
    EXPECT_EQ(error.place().detail, c.reported);
  }
}

TEST_F(ScanTest, RecordsTheFileNoLongerHoldsReadAsNulFromWhereItEnds) {
  // Every record dated today, in four threads' ranges; the file cut short
  // once it is open, as by a board rewriting it. Each kept record counts by
  // its date, one cut inside by what is left of its date, and every later
  // one as NUL bytes, whether its window is mapped or read.
  const std::uint64_t users = users_for_threads(4);
  const std::vector<RecordRange> ranges = scan_ranges(users, {kRecordsPerWindow, 4});
  ASSERT_EQ(ranges.size(), 4u);
  const Today today = today_from_clock();
  const std::string date = todays_date();
  std::string users_bytes;
  for (std::uint64_t r = 1; r <= users; ++r) users_bytes += record_with(date);
  const int nul_class = record_class(today, std::string(kDateLength, '\0'), 2);
  ASSERT_NE(nul_class, record_class(today, date, 2));

  const struct {
    std::uint64_t kept_records;  // whole
    std::uint64_t kept_bytes;    // of the next record
  } cuts[] = {
      {kRecordsPerWindow + 100, 0},                          // in the first range's second window
      {kRecordsPerBlock + 7, kLastCallOffset + 3},           // inside a date
      {ranges[2].first + 5, kLastCallOffset + kDateLength},  // just past a date, in the third range
      {0, 0},                                                // emptied
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(::testing::Message() << cut.kept_records << " records and " << cut.kept_bytes);
    write_users(users_bytes);
    system::ReadFile file = system::ReadFile::open(system::RunWalks(), users_path());
    std::filesystem::resize_file(users_path(), cut.kept_records * kRecordSize + cut.kept_bytes);

    ClassTally expected{};
    for (std::uint64_t r = 2; r <= users; ++r) {
      std::string left(kDateLength, '\0');
      if (r <= cut.kept_records) left = date;
      if (r == cut.kept_records + 1 && cut.kept_bytes > kLastCallOffset) {
        left.replace(0, cut.kept_bytes - kLastCallOffset, date, 0,
                     cut.kept_bytes - kLastCallOffset);
      }
      ++expected[record_class(today, left, r)];
    }
    EXPECT_EQ(scan_records(file, today, ranges), expected);
    ASSERT_GE(expected[nul_class], ranges[3].count) << "the last range wholly gone";
  }
}

TEST(SingleCount, StopsWhereAddingOneNoLongerChangesASingle) {
  float count = 0;
  std::uint64_t users = 0;
  for (std::uint64_t check :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{12345}, (std::uint64_t{1} << 24) - 1,
        std::uint64_t{1} << 24, (std::uint64_t{1} << 24) + 1, (std::uint64_t{1} << 24) + 3}) {
    for (; users < check; ++users) count += 1;
    EXPECT_EQ(single_count(check), count) << check;
  }
  EXPECT_EQ(single_count(std::uint64_t{1} << 40), 16777216.0f);
}

// The scan ends where a record counter in single precision stops, so it
// reads at most 4 GiB of records whatever the file's size.
TEST(SingleCount, TheScanEndsWhereTheRecordCounterStops) {
  const struct {
    std::uint64_t user_count;
    std::uint64_t last;
  } cases[] = {{0, 0},
               {17, 17},
               {16777215, 16777215},
               {16777216, 16777216},
               {16777217, 16777216},
               {std::uint64_t{1} << 32, 16777216}};
  for (const auto& c : cases) EXPECT_EQ(last_record_scanned(c.user_count), c.last) << c.user_count;
}

}  // namespace
}  // namespace quilmb::stats
