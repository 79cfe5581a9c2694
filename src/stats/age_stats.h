// The statistics of a run: counts from the user scan, shares and bar
// lengths from the shares stage. Every value is a single-precision real.
#pragma once

#include <array>
#include <cstdint>

namespace quilmb::stats {

inline constexpr int kClassCount = 13;

struct AgeStats {
  float user_count = 0;
  std::array<float, kClassCount> class_count{};  // index 0 is class 1
  std::array<float, kClassCount> class_share{};
  float max_share = 0;
  float bar_scale = 0;
  std::array<float, kClassCount> bar_length{};
  float title_indent = 0;
};

// Whether the bulletins show no users: the first record is never counted,
// so a user file of fewer than two records holds none.
inline bool shows_no_users(const AgeStats& stats) { return stats.user_count < 2; }

// The users counted into the classes, as the log tells a sysop: every record
// but the first (and none past those the scan classifies).
inline std::uint64_t users_counted(const AgeStats& stats) {
  std::uint64_t counted = 0;
  for (const float count : stats.class_count) counted += static_cast<std::uint64_t>(count);
  return counted;
}

}  // namespace quilmb::stats
