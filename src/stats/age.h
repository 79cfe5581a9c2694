// Day numbers and age classes: 30-day months, 365-day years, two-digit years.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "stats/age_stats.h"

namespace quilmb::stats {

struct DatePieces {
  float month = 0;
  float day = 0;
  float year = 0;
};

// 0 to 99 for two decimal digits, -1 for any other pair of bytes. A digit pair
// reads as this value under the number-reading rule too: it is the rule's
// fast path for the usual date piece.
constexpr int two_digit_value(char tens, char units) {
  const unsigned high = static_cast<unsigned char>(tens) - unsigned{'0'};
  const unsigned low = static_cast<unsigned char>(units) - unsigned{'0'};
  return high <= 9 && low <= 9 ? static_cast<int>(high * 10 + low) : -1;
}

// Whether the 8-byte date is three pairs of digits: the dates the scan
// counts by whole numbers, without the number-reading rule.
constexpr bool is_digit_date(const char* date) {
  return (two_digit_value(date[0], date[1]) | two_digit_value(date[3], date[4]) |
          two_digit_value(date[6], date[7])) >= 0;
}

// A two-byte date piece: two digits by the fast path, any other pair by the
// number-reading rule (Type mismatch included).
float read_date_piece(std::string_view piece);

// Month, day and year of an "MM-DD-YY" text: bytes 1-2, 4-5 and 7-8 by the
// number-reading rule (the separators are not looked at).
DatePieces read_date_pieces(std::string_view date);

// month x 30 + day + year x 365, rounded once to single.
float day_number(const DatePieces& date);

// A record's day number. A year piece greater than today's lies in the
// century before, so no last call is read as later than this year.
float record_day_number(const DatePieces& record, float today_year);

// The year of four digits that a record's two-digit year stands for, as
// record_day_number takes it: of this_year's century, or of the one before
// when it is after this_year's.
int record_year(int two_digit_year, int this_year);

// Whether month, day and year (of four digits) are a day of the calendar: a
// month of 1 to 12, a day of 1 to the month's last.
bool is_calendar_date(int month, int day, int year);

// today - record, rounded once to single.
float age_in_days(float today, float record);

// 1 to 13: the first class k with age < 30 k, class 13 for 360 and up.
int age_class(float age);

// The age class of a date whose three pieces are all two digits, by whole
// numbers: every value of the rules above is then a whole number far inside
// single precision, so the rounding steps change nothing and are left out.
// This is the scan's fast path; any other date is left to the rules above.
class DigitDateClassifier {
 public:
  // Today's day number and year as the rules above give them.
  DigitDateClassifier(float today_day_number, float today_year);

  // 1 to 13; 0 when a piece of the 8-byte date is not two digits, or today is
  // not a whole number of days (no clock date gives one).
  int class_of(const char* date) const {
    if (!is_digit_date(date) || !whole_today_) return 0;
    const int month = two_digit_value(date[0], date[1]);
    const int day = two_digit_value(date[3], date[4]);
    const int year = two_digit_value(date[6], date[7]);
    const int age = today_ - (month * 30 + day + year_days_[year]);
    return age < 0 ? 1 : std::min(age / 30 + 1, kClassCount);
  }

 private:
  bool whole_today_ = false;
  int today_ = 0;
  std::array<int, 100> year_days_{};  // year x 365, a century less past today's year
};

}  // namespace quilmb::stats
