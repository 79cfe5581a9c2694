// The survey of the dates in the scan's one pass: listed in record order
// whichever thread's range holds them, with what the run does with each, and
// the counts those of the scan without it.
#include "stats/date_survey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "stats/range_scan.h"
#include "stats/scan_plan.h"
#include "stats/scan_testing.h"
#include "system/read_file.h"

namespace quilmb::stats {
namespace {

class DateSurveyTest : public ScanTest {
 protected:
  // Four ranges of one window each, so each range has a thread of its own.
  const std::uint64_t users_ = 4 * kRecordsPerWindow + 1;
  const std::vector<RecordRange> ranges_ = scan_ranges(users_, {kRecordsPerWindow, 4});

  std::uint64_t in_range(std::size_t range, std::uint64_t into) const {
    return ranges_.at(range).first + into;
  }

  // Records of a usual date but for the dates given.
  void write_dates(const std::map<std::uint64_t, std::string>& dates) const {
    std::string users;
    for (std::uint64_t r = 1; r <= users_; ++r) {
      const auto date = dates.find(r);
      users += record_with(date == dates.end() ? "07-04-25" : date->second);
    }
    write_users(users);
  }
};

std::vector<std::uint64_t> records_of(const DateListing& listing) {
  std::vector<std::uint64_t> records;
  for (const SurveyedDate& date : listing.shown) records.push_back(date.record);
  return records;
}

TEST_F(DateSurveyTest, DatesAreListedInRecordOrderAcrossRangesWithWhatTheRunDoes) {
  ASSERT_EQ(ranges_.size(), 4u);
  const std::uint64_t first_stop = in_range(1, 7);
  write_dates({{in_range(3, 1), "        "},
               {in_range(3, 2), "%2-01-26"},
               {in_range(2, 0), "ab-cd-ef"},
               {first_stop, "%1-01-26"},
               {in_range(1, 3), "        "},
               {in_range(0, 9), " 1-15-26"},
               {in_range(3, 0), "02-31-25"},
               {in_range(0, 4), "13-45-99"}});
  system::ReadFile file = system::ReadFile::open(system::RunWalks(), users_path());
  const Today today = today_from_clock();
  DateSurvey survey;
  const rt::RunError error =
      rt::error_of([&] { scan_records(file, today, ranges_, kRecordsPerWindow, &survey); });

  // The scan fails as without the survey, at the first date that stops it.
  EXPECT_EQ(error.number(), rt::kTypeMismatch);
  EXPECT_EQ(error.place().detail, first_stop);
  ASSERT_TRUE(survey.stop.has_value());
  EXPECT_EQ(survey.stop->record, first_stop);
  EXPECT_FALSE(survey.cut_short);

  EXPECT_EQ(survey.odd.count, 6u);
  EXPECT_EQ(records_of(survey.odd),
            (std::vector<std::uint64_t>{in_range(0, 9), in_range(1, 3), first_stop, in_range(2, 0),
                                        in_range(3, 1)}));
  for (const SurveyedDate& date : survey.odd.shown) {
    SCOPED_TRACE(date.record);
    if (date.record == first_stop) {
      EXPECT_EQ(date.stops_with, rt::kTypeMismatch);
      EXPECT_EQ(date.age_class, 0);
    } else {
      EXPECT_EQ(date.stops_with, 0);
      EXPECT_EQ(date.age_class, record_class(today, date.date, date.record));
    }
  }
  EXPECT_EQ(survey.uncalendared.count, 2u);
  EXPECT_EQ(records_of(survey.uncalendared),
            (std::vector<std::uint64_t>{in_range(0, 4), in_range(3, 0)}));
  EXPECT_EQ(survey.uncalendared.shown[0].date, "13-45-99");
}

TEST_F(DateSurveyTest, TheCountsAreTheScansWithoutTheSurvey) {
  std::map<std::uint64_t, std::string> dates;
  const std::string odd[] = {"        ", " 1-15-26", "1E-05-26", ".5-01-26", "02-31-25"};
  for (std::uint64_t r = 2; r <= users_; r += 97) dates[r] = odd[r % std::size(odd)];
  write_dates(dates);
  system::ReadFile file = system::ReadFile::open(system::RunWalks(), users_path());
  const Today today = today_from_clock();
  DateSurvey survey;
  EXPECT_EQ(scan_records(file, today, ranges_, kRecordsPerWindow, &survey),
            scan_records(file, today, ranges_));
  EXPECT_FALSE(survey.stop.has_value());
  EXPECT_EQ(survey.odd.count + survey.uncalendared.count, dates.size());
  EXPECT_TRUE(survey.odd.full());
}

}  // namespace
}  // namespace quilmb::stats
