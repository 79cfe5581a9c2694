// How the user scan divides the records among threads: pure rules of sizes.
#pragma once

#include <cstdint>
#include <vector>

namespace quilmb::stats {

// A block is one plain read of the file; a failed read names its first record.
inline constexpr std::uint64_t kRecordsPerBlock = 4096;
// A window is one map, a whole number of blocks: 2 MiB of the file, so that
// each window starts on a large page of it.
inline constexpr std::uint64_t kBlocksPerWindow = 2;
inline constexpr std::uint64_t kRecordsPerWindow = kRecordsPerBlock * kBlocksPerWindow;
// Each thread but the caller's costs about as much to start as this many
// windows cost to scan; below it more hands only slow the run.
inline constexpr std::uint64_t kWindowsPerThread = 8;
// Beyond this many the threads wait on the memory, not on the mapping.
inline constexpr unsigned kMostThreads = 4;

// Records first to first + count - 1.
struct RecordRange {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  bool operator==(const RecordRange&) const = default;
};

// The threads that scan `users` users on a machine of `hardware` threads
// (0: unknown): 1, the calling thread alone, for a small board.
unsigned scan_threads(std::uint64_t users, unsigned hardware);

// Records 2 to users in `threads` contiguous ranges of whole windows (the
// last may end early), in record order, none empty; none at all for fewer
// than 2 users.
std::vector<RecordRange> scan_ranges(std::uint64_t users, unsigned threads);

}  // namespace quilmb::stats
