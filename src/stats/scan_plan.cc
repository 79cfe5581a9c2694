/*
 * Sizes the scan by arithmetic alone: the user count picks the window size, windows and hardware
 * pick the threads, and the windows are then dealt out as contiguous ranges.
 */
#include "stats/scan_plan.h"

#include <algorithm>

namespace quilmb::stats {

std::uint64_t windows_of(std::uint64_t users, std::uint64_t records_per_window) {
  // Record 1 is left out and the rest rounded up: at 8192 a window, 8193 users fill one window and
  // 8194 need two.
  return users < 2 ? 0 : (users - 1 + records_per_window - 1) / records_per_window;
}

ScanPlan scan_plan(std::uint64_t users, unsigned hardware) {
  const bool large = users >= kLargeWindowsFrom;
  ScanPlan plan;
  plan.records_per_window = large ? kRecordsPerLargeWindow : kRecordsPerWindow;
  // Rounded down, so three windows still mean one thread and four mean two.
  const std::uint64_t by_size =
      std::max<std::uint64_t>(1, windows_of(users, plan.records_per_window) / kWindowsPerThread);
  const std::uint64_t most =
      std::min(large ? kMostThreadsOfLargeWindows : kMostThreads, std::max(hardware, 1u));
  plan.threads = static_cast<unsigned>(std::min(by_size, most));
  return plan;
}

std::vector<RecordRange> scan_ranges(std::uint64_t users, const ScanPlan& plan) {
  const std::uint64_t windows = windows_of(users, plan.records_per_window);
  // Never more parts than windows, so no range is empty; without windows the loop, which divides
  // by parts, is not entered.
  const std::uint64_t parts = std::min<std::uint64_t>(std::max(plan.threads, 1u), windows);
  std::vector<RecordRange> ranges;
  std::uint64_t first = 2;
  for (std::uint64_t part = 0; part < parts; ++part) {
    // The windows shared out as evenly as whole windows allow, the larger shares first.
    const std::uint64_t share = windows / parts + (part < windows % parts ? 1 : 0);
    const std::uint64_t count = std::min(share * plan.records_per_window, users + 1 - first);
    ranges.push_back({first, count});
    first += count;
  }
  return ranges;
}

}  // namespace quilmb::stats
