// How the user scan divides the records among threads: pure rules of sizes.
#pragma once

#include <cstdint>
#include <vector>

namespace quilmb::stats {

// A block is one plain read of the file; a failed read names its first record.
inline constexpr std::uint64_t kRecordsPerBlock = 4096;
// A window is what one map shows of the file, a whole number of blocks, and
// starts on a large page of it: 2 MiB, or 8 MiB in a large file, where
// fewer, larger maps keep the threads from waiting on each other's.
inline constexpr std::uint64_t kRecordsPerWindow = kRecordsPerBlock * 2;
inline constexpr std::uint64_t kRecordsPerLargeWindow = kRecordsPerBlock * 8;
// Large windows from this many records on (256 MiB).
inline constexpr std::uint64_t kLargeWindowsFrom = std::uint64_t{1} << 20;
// Windows per thread, so a second thread from more than three windows (6 MiB)
// on: at 4 MiB a second thread gained nothing, at 6 to 8 MiB a little, at
// 16 MiB four threads a sixth of the run.
inline constexpr std::uint64_t kWindowsPerThread = 2;
// At most this many threads: with 2 MiB windows (a 64 MiB file) eight were
// faster than six or twelve; with 8 MiB windows (1 GiB) twelve faster than
// eight, and fifteen no faster than twelve. Each holds one window of the file
// mapped at a time.
inline constexpr unsigned kMostThreads = 8;
inline constexpr unsigned kMostThreadsOfLargeWindows = 12;

// Records first to first + count - 1.
struct RecordRange {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  bool operator==(const RecordRange&) const = default;
};

// How a scan of records 2 to a user count goes.
struct ScanPlan {
  std::uint64_t records_per_window = kRecordsPerWindow;
  unsigned threads = 1;  // 1: the calling thread alone, for a small board
  bool operator==(const ScanPlan&) const = default;
};

// The windows of records 2 to users, the last one perhaps partly filled.
std::uint64_t windows_of(std::uint64_t users, std::uint64_t records_per_window = kRecordsPerWindow);

// The plan for `users` users on a machine of `hardware` threads (0: unknown).
ScanPlan scan_plan(std::uint64_t users, unsigned hardware);

// Records 2 to users in `plan.threads` contiguous ranges of whole windows (the
// last may end early), in record order, none empty; none at all for fewer
// than 2 users.
std::vector<RecordRange> scan_ranges(std::uint64_t users, const ScanPlan& plan);

}  // namespace quilmb::stats
