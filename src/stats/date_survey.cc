/*
 * Sorts each date of a block of records into a listing while counting its class, and joins the
 * surveys of neighbouring ranges. Merging must go in record order, because the first dates and the
 * first stop are the ones kept.
 */
#include "stats/date_survey.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "stats/age.h"
#include "system/clock.h"

namespace quilmb::stats {

void DateListing::add(SurveyedDate date) {
  ++count;
  if (!full()) shown.push_back(std::move(date));
}

void DateListing::merge(DateListing&& later) {
  // The full count is added even when few dates are kept: 4 shown and 3 later ones give a count of
  // 7 with 5 shown.
  count += later.count;
  for (SurveyedDate& date : later.shown) {
    if (full()) break;
    shown.push_back(std::move(date));
  }
}

void DateSurvey::merge(DateSurvey&& later) {
  // After a failed read, later records must not be listed as if nothing were missing between.
  if (cut_short) return;
  uncalendared.merge(std::move(later.uncalendared));
  odd.merge(std::move(later.odd));
  if (!stop) stop = std::move(later.stop);
  cut_short = later.cut_short;
}

void DateSurveyor::add(DateSurvey& survey, ClassTally& counts, const RecordTally& record_tally,
                       const char* records, std::uint64_t first, std::uint64_t count) const {
  for (std::uint64_t i = 0; i < count; ++i) {
    char copy[kDateLength];
    std::memcpy(copy, last_call_date(records, i), kDateLength);
    const std::string_view date(copy, kDateLength);
    const std::uint64_t record = first + i;
    if (is_digit_date(copy)) {
      const int age_class = record_tally.class_of(copy, record);
      ++counts[age_class];
      const int year = record_year(two_digit_value(copy[6], copy[7]), this_year_);
      if (!is_calendar_date(two_digit_value(copy[0], copy[1]), two_digit_value(copy[3], copy[4]),
                            year)) {
        survey.uncalendared.add({record, std::string(date), age_class, 0});
      }
      continue;
    }
    // Whether the run stops at this date matters until the first such date
    // is found, and for the dates shown.
    if (survey.stop && survey.odd.full()) {
      // The class is not counted here; with a stop found, the scan's total() throws instead of
      // giving a sum.
      ++survey.odd.count;
      continue;
    }
    try {
      // Throws before the count goes up, so a date that stops the run is in no class.
      const int age_class = record_class(today_, date, record);
      ++counts[age_class];
      survey.odd.add({record, std::string(date), age_class, 0});
    } catch (const rt::RunError& error) {
      if (!survey.stop) survey.stop = DateStop{record, error};
      survey.odd.add({record, std::string(date), 0, error.number()});
    }
  }
}

int year_from_clock() { return std::stoi(system::system_date_text().substr(6)); }

}  // namespace quilmb::stats
