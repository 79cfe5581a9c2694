// For tests of the user scan: records with a given last-call date, and a
// board directory of one's own to hold USERS.DAT.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "rt/scratch_directory_testing.h"
#include "stats/scan.h"
#include "stats/scan_plan.h"
#include "system/clock.h"

namespace quilmb::stats {

// Today's date as a record's last-call text, "MM-DD-YY": class 1.
inline std::string todays_date() {
  const std::string today = system::system_date_text();
  return today.substr(0, 6) + today.substr(8, 2);
}

inline std::string record_with(std::string_view date) {
  std::string record(kRecordSize, 'x');
  record.replace(kLastCallOffset, date.size(), date);
  return record;
}

// The fewest users whose records are shared out among this many threads, in
// windows of records_per_window.
inline std::uint64_t users_for_threads(unsigned threads,
                                       std::uint64_t records_per_window = kRecordsPerWindow) {
  return (threads * kWindowsPerThread - 1) * records_per_window + 2;
}

// A board directory holding USERS.DAT.
class ScanTest : public ::testing::Test {
 protected:
  std::string users_path() const { return dir_ + "USERS.DAT"; }
  void write_users(const std::string& bytes) const {
    std::ofstream(users_path(), std::ios::binary).write(bytes.data(), std::ssize(bytes));
  }
  AgeStats scan() const { return scan_users(system::RunWalks(), users_path()).counts; }

 private:
  const rt::ScratchDirectory scratch_{"scan"};
  const std::string dir_ = scratch_.path().string() + "/";
};

}  // namespace quilmb::stats
