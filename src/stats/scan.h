// The user scan: records 2 to the user count of USERS.DAT sorted into the
// 13 age classes by the days since their last call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "stats/age_stats.h"
#include "system/run_walks.h"

namespace quilmb::stats {

inline constexpr std::uint64_t kRecordSize = 256;
inline constexpr std::uint64_t kLastCallOffset = 109;
inline constexpr std::size_t kDateLength = 8;

// The last-call date (kDateLength bytes) of the record `index` records after
// the first of records laid out as in USERS.DAT.
inline const char* last_call_date(const char* records, std::uint64_t index) {
  return records + index * kRecordSize + kLastCallOffset;
}

struct DateSurvey;

struct Today {
  float day_number = 0;
  float year = 0;
};

// Today from the 10-byte system date text, fetched anew for each date piece.
Today today_from_clock();

// The class, 1 to 13, of the record whose last-call date text (8 bytes) is
// given. A rejected date piece is Type mismatch at that record.
int record_class(const Today& today, std::string_view date, std::uint64_t record_number);

// Where a count kept in single precision stops: one more rounds back to it.
inline constexpr std::uint64_t kLastSingleCount = std::uint64_t{1} << 24;

// The class count of `users` users, each added as 1 in single precision:
// exact up to kLastSingleCount, where it stops.
float single_count(std::uint64_t users);

// The last record the scan of a file of user_count records classifies. The
// record counter, a single too, never gets past kLastSingleCount, so neither
// does the scan: a larger file costs no more than reading 4 GiB. With more
// records than that some class holds more than six digits, which the
// bulletin's layout refuses.
std::uint64_t last_record_scanned(std::uint64_t user_count);

// The user file read: its counts, and the host's path of the very file the
// scan opened.
struct UserScan {
  AgeStats counts;
  std::string host_path;
};

// Opens users_file, the user file's DOS name (users_file_name), for reading
// (never creating it) and fills user_count (the file's record count) and
// class_count (records 2 to last_record_scanned). The user count is the one
// the file has when it is opened; a record the file no longer holds when it
// is reached (a board rewriting it under the scan) reads as NUL bytes. A
// large file is scanned by several threads; results and failures are those
// of one scan in record order.
// A failure names the user file. With a survey, the dates are surveyed
// into it in the same pass (see DateSurvey), and it is filled before the
// failure is thrown unless the file could not be opened or measured.
// walks: the run's, which find the file.
UserScan scan_users(const system::RunWalks& walks, std::string_view users_file,
                    DateSurvey* survey = nullptr);

// The user file's name as the run builds it from line 3: users_path +
// "USERS.DAT".
std::string users_file_name(std::string_view users_path);

}  // namespace quilmb::stats
