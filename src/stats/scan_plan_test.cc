/*
 * Checks the planning rules without a file or a thread, on user counts placed at the edges where
 * the answer changes. The first two tests compare window counts and whole plans with tables of
 * expected values. The last one checks properties instead, over combinations of window size, user
 * count and thread count, because there the ranges must fit together whatever their number.
 */
#include "stats/scan_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "stats/scan_testing.h"

namespace quilmb::stats {
namespace {

TEST(ScanPlan, WindowsCoverRecords2ToTheLastTheLastOnePerhapsPartly) {
  const struct {
    std::uint64_t users;
    std::uint64_t windows;
  } cases[] = {
      {0, 0},
      {1, 0},  // record 1 alone is never read
      {2, 1},
      {kRecordsPerWindow + 1, 1},
      {kRecordsPerWindow + 2, 2},
      {3 * kRecordsPerWindow + 1, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_of(c.users), c.windows) << c.users;
  // Records 2 to 32770 are 32769 records, one more than a large window holds.
  EXPECT_EQ(windows_of(kRecordsPerLargeWindow + 2, kRecordsPerLargeWindow), 2u);
}

// Sixteen hardware threads exceed both caps, so in those rows the file size or the cap decides;
// the rows with 2, 4 and 0 let the machine decide.
TEST(ScanPlan, WindowsAndThreadsGoWithTheFileAndTheMachine) {
  const unsigned most = kMostThreads;
  const unsigned most_large = kMostThreadsOfLargeWindows;
  constexpr std::uint64_t kLarge = kRecordsPerLargeWindow;
  const struct {
    std::uint64_t users;
    unsigned hardware;
    ScanPlan plan;
  } cases[] = {
      {0, 16, {kRecordsPerWindow, 1}},
      {1, 16, {kRecordsPerWindow, 1}},
      {1000, 16, {kRecordsPerWindow, 1}},  // a small board: the calling thread alone
      {users_for_threads(2) - 1, 16, {kRecordsPerWindow, 1}},
      {users_for_threads(2), 16, {kRecordsPerWindow, 2}},
      {users_for_threads(2) + 1, 16, {kRecordsPerWindow, 2}},
      {users_for_threads(most), 16, {kRecordsPerWindow, most}},
      {kLargeWindowsFrom - 1, 16, {kRecordsPerWindow, most}},
      {kLargeWindowsFrom, 16, {kLarge, most_large}},  // 256 MiB: 32 windows of 8 MiB
      {users_for_threads(most_large, kLarge) * 100, 16, {kLarge, most_large}},
      {users_for_threads(most), 2, {kRecordsPerWindow, 2}},  // no more than the machine has
      {users_for_threads(most), 4, {kRecordsPerWindow, 4}},  // a Raspberry Pi's four cores
      {kLargeWindowsFrom * 16, 4, {kLarge, 4}},              // 4 GiB on one
      {users_for_threads(most), 0, {kRecordsPerWindow, 1}},  // a machine that does not say
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.users);
    // Compares the whole plan, so a right thread count with the wrong window size still fails.
    EXPECT_EQ(scan_plan(c.users, c.hardware), c.plan);
  }
}

TEST(ScanPlan, RangesAreWholeWindowsInRecordOrderCoveringEveryRecordFrom2) {
  for (const std::uint64_t window : {kRecordsPerWindow, kRecordsPerLargeWindow}) {
    for (const std::uint64_t users :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1000}, users_for_threads(2, window),
          users_for_threads(7, window) + 1, users_for_threads(kMostThreads, window) * 3}) {
      for (const unsigned threads : {1u, 2u, 3u, 7u, 12u}) {
        SCOPED_TRACE(::testing::Message() << window << " " << users << " " << threads);
        // The plan is made by hand, which also tries thread counts that scan_plan would not
        // choose, such as 12 for 1000 users, where one window leaves one range.
        const std::vector<RecordRange> ranges = scan_ranges(users, {window, threads});
        EXPECT_EQ(ranges.size(), std::min<std::uint64_t>(threads, windows_of(users, window)));
        std::uint64_t next = 2;
        for (const RecordRange& range : ranges) {
          // Equality rules out a gap and an overlap alike, since next is the record right after
          // the previous range.
          EXPECT_EQ(range.first, next);
          EXPECT_GT(range.count, 0u);
          // The loop variable is a reference into the vector, so comparing addresses singles out
          // the last range, the one that may end inside a window.
          if (&range != &ranges.back()) {
            EXPECT_EQ(range.count % window, 0u);
          }
          next += range.count;
        }
        // With 0 or 1 users there are no ranges and next is still 2, hence the lower bound.
        EXPECT_EQ(next, std::max<std::uint64_t>(users + 1, 2));
      }
    }
  }
}

}  // namespace
}  // namespace quilmb::stats
