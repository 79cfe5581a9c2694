#include "stats/scan_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "stats/scan_testing.h"

namespace quilmb::stats {
namespace {

TEST(ScanPlan, PiecesCoverRecords2ToTheLastTheLastOnePerhapsPartly) {
  const struct {
    std::uint64_t users;
    std::uint64_t pieces;
  } cases[] = {
      {0, 0},
      {1, 0},  // record 1 alone is never read
      {2, 1},
      {kRecordsPerPiece + 1, 1},
      {kRecordsPerPiece + 2, 2},
      {3 * kRecordsPerPiece + 1, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(pieces_of(c.users), c.pieces) << c.users;
}

TEST(ScanPlan, RangesAreWholePiecesInRecordOrderCoveringEveryRecordFrom2) {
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
      EXPECT_EQ(ranges.size(), std::min<std::uint64_t>(threads, pieces_of(c.users))) << threads;
      std::uint64_t next = 2;
      for (const RecordRange& range : ranges) {
        EXPECT_EQ(range.first, next);
        EXPECT_GT(range.count, 0u);
        if (&range != &ranges.back()) {
          EXPECT_EQ(range.count % kRecordsPerPiece, 0u);
        }
        next += range.count;
      }
      EXPECT_EQ(next, std::max<std::uint64_t>(c.users + 1, 2)) << threads;
    }
  }
}

}  // namespace
}  // namespace quilmb::stats
