/*
 * Checks the planning rules as plain arithmetic, with no file or thread involved. The cases sit on
 * either side of each limit: where a new piece begins, where another thread joins, where large
 * pieces take over and where the machine's own thread count decides. Expected values are built
 * from the constants in the headers, so most cases follow when a size is retuned.
 */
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
  // One record more than a large piece holds, since counting starts at record 2.
  EXPECT_EQ(pieces_of(kRecordsPerLargePiece + 2, kRecordsPerLargePiece), 2u);
}

TEST(ScanPlan, PiecesAndThreadsGoWithTheFileAndTheMachine) {
  const unsigned most = kMostThreads;
  const unsigned most_large = kMostThreadsOfLargePieces;
  constexpr std::uint64_t kLarge = kRecordsPerLargePiece;
  // users_for_threads(2) is 24,578, the fewest users that fill three pieces and start a fourth.
  // One user less leaves three pieces and so a single thread. At kLargePiecesFrom the 32 pieces
  // would allow 16 threads, and the limit of 12 decides.
  const struct {
    std::uint64_t users;
    unsigned hardware;
    ScanPlan plan;
  } cases[] = {
      {0, 16, {kRecordsPerPiece, 1}},
      {1, 16, {kRecordsPerPiece, 1}},
      {1000, 16, {kRecordsPerPiece, 1}},  // a small board: the calling thread alone
      {users_for_threads(2) - 1, 16, {kRecordsPerPiece, 1}},
      {users_for_threads(2), 16, {kRecordsPerPiece, 2}},
      {users_for_threads(2) + 1, 16, {kRecordsPerPiece, 2}},
      {users_for_threads(most), 16, {kRecordsPerPiece, most}},
      {kLargePiecesFrom - 1, 16, {kRecordsPerPiece, most}},
      {kLargePiecesFrom, 16, {kLarge, most_large}},  // 256 MiB: 32 pieces of 8 MiB
      {users_for_threads(most_large, kLarge) * 100, 16, {kLarge, most_large}},
      {users_for_threads(most), 2, {kRecordsPerPiece, 2}},  // no more than the machine has
      {users_for_threads(most), 4, {kRecordsPerPiece, 4}},  // a Raspberry Pi's four cores
      {kLargePiecesFrom * 16, 4, {kLarge, 4}},              // 4 GiB on one
      {users_for_threads(most), 0, {kRecordsPerPiece, 1}},  // a machine that does not say
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.users);
    EXPECT_EQ(scan_plan(c.users, c.hardware), c.plan);
  }
}

TEST(ScanPlan, RangesAreWholePiecesInRecordOrderCoveringEveryRecordFrom2) {
  for (const std::uint64_t piece : {kRecordsPerPiece, kRecordsPerLargePiece}) {
    for (const std::uint64_t users :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1000}, users_for_threads(2, piece),
          users_for_threads(7, piece) + 1, users_for_threads(kMostThreads, piece) * 3}) {
      // These thread counts are set by hand, not taken from scan_plan, so some exceed the pieces
      // there are: 1,000 users make one piece and must give one range even for 12 threads.
      for (const unsigned threads : {1u, 2u, 3u, 7u, 12u}) {
        SCOPED_TRACE(::testing::Message() << piece << " " << users << " " << threads);
        const std::vector<RecordRange> ranges = scan_ranges(users, {piece, threads});
        EXPECT_EQ(ranges.size(), std::min<std::uint64_t>(threads, pieces_of(users, piece)));
        // The record the next range must start with; a gap or an overlap between ranges shows up
        // as a mismatch here.
        std::uint64_t next = 2;
        for (const RecordRange& range : ranges) {
          EXPECT_EQ(range.first, next);
          EXPECT_GT(range.count, 0u);
          // Only the last range may end inside a piece. The loop variable is a reference, so its
          // address tells which range it is.
          if (&range != &ranges.back()) {
            EXPECT_EQ(range.count % piece, 0u);
          }
          next += range.count;
        }
        // With 0 or 1 users there are no ranges and next stays at 2, hence the lower bound.
        EXPECT_EQ(next, std::max<std::uint64_t>(users + 1, 2));
      }
    }
  }
}

}  // namespace
}  // namespace quilmb::stats
