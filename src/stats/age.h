// Day numbers and age classes: 30-day months, 365-day years, two-digit years.
#pragma once

#include <string_view>

namespace quilmb::stats {

struct DatePieces {
  float month = 0;
  float day = 0;
  float year = 0;
};

// Month, day and year of an "MM-DD-YY" text: bytes 1-2, 4-5 and 7-8 by the
// number-reading rule (the separators are not looked at).
DatePieces read_date_pieces(std::string_view date);

// month x 30 + day + year x 365, rounded once to single.
float day_number(const DatePieces& date);

// A record's day number. A year piece greater than today's lies in the
// century before, so no last call is read as later than this year.
float record_day_number(const DatePieces& record, float today_year);

// today - record, rounded once to single.
float age_in_days(float today, float record);

// 1 to 13: the first class k with age < 30 k, class 13 for 360 and up.
int age_class(float age);

}  // namespace quilmb::stats
