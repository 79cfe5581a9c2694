/*
 * Turns the user file into class counts in one pass: the length gives the record count, that count
 * gives the last record to scan and the plan, and the plan's ranges go to the range scan, whose
 * tally fills the counts. Today's date is worked out once, before the scan, so the whole file is
 * measured against the same day. Failures pick up their operation and file from the wrappers
 * around each step.
 */
#include "stats/scan.h"

#include <algorithm>
#include <string>
#include <thread>

#include "rt/error.h"
#include "stats/age.h"
#include "stats/range_scan.h"
#include "stats/read_number.h"
#include "stats/scan_plan.h"
#include "stats/tally.h"
#include "system/clock.h"
#include "system/read_file.h"

namespace quilmb::stats {

namespace {

float date_piece(std::size_t first_byte, bool last_two) {
  const std::string date = system::system_date_text();
  // With a text such as "03-15-2024" the three calls read "03", "15" and "24".
  return read_number(std::string_view(date).substr(last_two ? date.size() - 2 : first_byte, 2));
}

// The scan of the file named users_file.
UserScan scan_file(const system::RunWalks& walks, std::string_view users_file, DateSurvey* survey) {
  system::ReadFile file = system::ReadFile::open(walks, users_file);
  const std::uint64_t length =
      rt::at_operation(rt::Operation::kFileLength, 0, [&] { return file.length(); });
  // Set before the scan, so the survey has the length even when a date stops the scan.
  if (survey != nullptr) survey->file_length = length;
  // Whole records only: 1000 bytes count as 3 users, the last 232 bytes being left out.
  const std::uint64_t user_count = length / kRecordSize;
  AgeStats stats;
  stats.user_count = static_cast<float>(user_count);
  const Today today = today_from_clock();
  const std::uint64_t last = last_record_scanned(user_count);
  const ScanPlan plan = scan_plan(last, std::thread::hardware_concurrency());
  set_class_counts(
      stats, scan_records(file, today, scan_ranges(last, plan), plan.records_per_window, survey));
  rt::at_operation(rt::Operation::kClose, 0, [&] { file.close(); });
  return {stats, file.host_path()};
}

}  // namespace

Today today_from_clock() {
  // Today's date comes from the clock, not from the file being read.
  return rt::about_file("", [] {
    return rt::at_operation(rt::Operation::kDatePiece, 0, [] {
      DatePieces pieces;
      pieces.month = date_piece(0, false);
      pieces.day = date_piece(3, false);
      pieces.year = date_piece(0, true);
      return Today{day_number(pieces), pieces.year};
    });
  });
}

int record_class(const Today& today, std::string_view date, std::uint64_t record_number) {
  const DatePieces pieces = rt::at_operation(rt::Operation::kDatePiece, record_number, [date] {
    try {
      return read_date_pieces(date);
    } catch (rt::RunError& error) {
      // Only a refused date gets the explanation; the bare throw passes on the same error object,
      // so what was added stays with it.
      if (error.number() == rt::kTypeMismatch) {
        error.explained_as(rt::Explanation::kDateRefused, {{"date", std::string(date)}});
      }
      throw;
    }
  });
  return age_class(age_in_days(today.day_number, record_day_number(pieces, today.year)));
}

float single_count(std::uint64_t users) {
  // Capped while still an integer, so the conversion is exact: 16777217 users give 16777216.
  return static_cast<float>(std::min(users, kLastSingleCount));
}

std::uint64_t last_record_scanned(std::uint64_t user_count) {
  return std::min(user_count, kLastSingleCount);
}

std::string users_file_name(std::string_view users_path) {
  return std::string(users_path) + "USERS.DAT";
}

UserScan scan_users(const system::RunWalks& walks, std::string_view users_file,
                    DateSurvey* survey) {
  return rt::about_file(users_file, [&] { return scan_file(walks, users_file, survey); });
}
}  // namespace quilmb::stats
