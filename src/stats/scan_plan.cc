/*
 * Works out how many threads a scan is worth and which records each range covers. scan_plan picks
 * the piece size first, since the thread count follows from the number of pieces, and scan_ranges
 * then cuts the records by that plan. Record 1 is left out throughout.
 */
#include "stats/scan_plan.h"

#include <algorithm>

namespace quilmb::stats {

std::uint64_t pieces_of(std::uint64_t users, std::uint64_t records_per_piece) {
  // Rounds up: with 8,192 records a piece, 8,193 users make one piece and 8,194 make two.
  return users < 2 ? 0 : (users - 1 + records_per_piece - 1) / records_per_piece;
}

ScanPlan scan_plan(std::uint64_t users, unsigned hardware) {
  const bool large = users >= kLargePiecesFrom;
  ScanPlan plan;
  plan.records_per_piece = large ? kRecordsPerLargePiece : kRecordsPerPiece;
  // Rounds down, but to no less than one thread: 3 pieces give 1, 4 give 2.
  const std::uint64_t by_size =
      std::max<std::uint64_t>(1, pieces_of(users, plan.records_per_piece) / kPiecesPerThread);
  const std::uint64_t most =
      std::min(large ? kMostThreadsOfLargePieces : kMostThreads, std::max(hardware, 1u));
  plan.threads = static_cast<unsigned>(std::min(by_size, most));
  return plan;
}

std::vector<RecordRange> scan_ranges(std::uint64_t users, const ScanPlan& plan) {
  const std::uint64_t pieces = pieces_of(users, plan.records_per_piece);
  const std::uint64_t parts = std::min<std::uint64_t>(std::max(plan.threads, 1u), pieces);
  std::vector<RecordRange> ranges;
  std::uint64_t first = 2;
  for (std::uint64_t part = 0; part < parts; ++part) {
    // The pieces shared out as evenly as whole pieces allow, the larger shares first.
    const std::uint64_t share = pieces / parts + (part < pieces % parts ? 1 : 0);
    // The records left cut the last range short when its final piece is partly filled.
    const std::uint64_t count = std::min(share * plan.records_per_piece, users + 1 - first);
    ranges.push_back({first, count});
    first += count;
  }
  return ranges;
}

}  // namespace quilmb::stats
