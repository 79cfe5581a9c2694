// The user scan: records 2 to the user count of USERS.DAT sorted into the
// 13 age classes by the days since their last call.
#pragma once

#include <cstdint>
#include <string_view>

#include "stats/age_stats.h"

namespace quilmb::stats {

inline constexpr std::uint64_t kRecordSize = 256;
inline constexpr std::uint64_t kLastCallOffset = 109;
inline constexpr std::size_t kDateLength = 8;

struct Today {
  float day_number = 0;
  float year = 0;
};

// Today from the 10-byte system date text, fetched anew for each piece.
Today today_from_clock();

// Adds the record whose last-call date text (8 bytes) is given to its class.
// A rejected date piece is Type mismatch at that record.
void count_record(AgeStats& stats, const Today& today, std::string_view date,
                  std::uint64_t record_number);

// Opens users_path + "USERS.DAT" for reading (never creating it) and fills
// user_count and class_count.
AgeStats scan_users(std::string_view users_path);

}  // namespace quilmb::stats
