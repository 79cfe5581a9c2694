// The dates --check lists, gathered by the scan in its one pass over the
// user file beside the counts: dates of digits that are no calendar date,
// dates that are not three pairs of digits, and the first that stops the run.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "rt/error.h"
#include "stats/scan.h"
#include "stats/tally.h"

namespace quilmb::stats {

// A date as it stands in its record, and what the run does with it.
struct SurveyedDate {
  std::uint64_t record = 0;
  std::string date;    // the kDateLength bytes
  int age_class = 0;   // the class the run counts it in; 0 when it stops the run
  int stops_with = 0;  // the error number it stops the run with; 0 when counted
};

// Dates of one kind: how many, and the first few in record order. A board
// may hold millions of them, so only those shown are kept.
struct DateListing {
  static constexpr std::size_t kShown = 5;

  std::uint64_t count = 0;
  std::vector<SurveyedDate> shown;

  bool full() const { return shown.size() >= kShown; }
  void add(SurveyedDate date);
  // Takes the dates of records after these.
  void merge(DateListing&& later);
};

// A date that stops the run, and how.
struct DateStop {
  std::uint64_t record = 0;
  rt::RunError error;
};

struct DateSurvey {
  // The file's length in bytes, once the scan has opened and measured it.
  std::optional<std::uint64_t> file_length;
  DateListing uncalendared;      // digits, but a month or day no calendar has
  DateListing odd;               // not three pairs of digits
  std::optional<DateStop> stop;  // the first date that stops the run
  // A read that failed, after which nothing is listed: the survey is not whole.
  std::exception_ptr cut_short;

  // Takes the survey of records after these, unless this one was cut short.
  void merge(DateSurvey&& later);
};

// The survey's rules for records laid out as in USERS.DAT.
class DateSurveyor {
 public:
  // this_year: the clock's year of four digits, which puts a two-digit year
  // in its century as the run does.
  DateSurveyor(const Today& today, int this_year) : today_(today), this_year_(this_year) {}

  // Adds the count records starting at records, whose first is record number
  // first, to the survey, and those the run counts to counts as
  // record_tally adds them. A date that stops the run stops nothing here; it
  // is kept as the survey's stop. Reads each date once, into a copy, so
  // that nothing here touches the records while it needs destroying (see
  // MappedFile::look).
  void add(DateSurvey& survey, ClassTally& counts, const RecordTally& record_tally,
           const char* records, std::uint64_t first, std::uint64_t count) const;

 private:
  Today today_;
  int this_year_;
};

// The clock's year of four digits.
int year_from_clock();

}  // namespace quilmb::stats
