// How the user scan divides the records among threads: pure rules of sizes.
#pragma once

#include <cstdint>
#include <vector>

namespace quilmb::stats {

// A block is one plain read of the file; a failed read names its first record.
inline constexpr std::uint64_t kRecordsPerBlock = 4096;
// A piece is what one map shows of the file, a whole number of blocks: 2 MiB
// of it, so that each piece starts on a large page of it.
inline constexpr std::uint64_t kBlocksPerPiece = 2;
inline constexpr std::uint64_t kRecordsPerPiece = kRecordsPerBlock * kBlocksPerPiece;
// Pieces per thread, so a second thread from more than three pieces (6 MiB)
// on: measured, at 4 MiB a second thread gained nothing, at 6 to 8 MiB a
// little, at 16 MiB four threads a sixth of the run.
inline constexpr std::uint64_t kPiecesPerThread = 2;
// At most this many threads: more gain little once the memory is the limit,
// and each holds a piece of the file in memory (6 x 2 MiB and the program's
// own stay below a peak of 16 MiB).
inline constexpr unsigned kMostThreads = 6;

// Records first to first + count - 1.
struct RecordRange {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  bool operator==(const RecordRange&) const = default;
};

// The pieces of records 2 to users, the last one perhaps partly filled.
std::uint64_t pieces_of(std::uint64_t users);

// The threads that scan `users` users on a machine of `hardware` threads
// (0: unknown): 1, the calling thread alone, for a small board.
unsigned scan_threads(std::uint64_t users, unsigned hardware);

// Records 2 to users in `threads` contiguous ranges of whole pieces (the
// last may end early), in record order, none empty; none at all for fewer
// than 2 users.
std::vector<RecordRange> scan_ranges(std::uint64_t users, unsigned threads);

}  // namespace quilmb::stats
