/*
 * Turns date pieces into day numbers, and ages in days into classes. Sums are formed in double and
 * pass through rt::store on their way back to float.
 */
#include "stats/age.h"

#include <cmath>

#include "rt/arith.h"
#include "stats/read_number.h"

namespace quilmb::stats {

namespace {

float day_number_in(const DatePieces& date, double year) {
  return rt::store(double{date.month} * 30 + double{date.day} + year * 365);
}

// Far enough inside single precision that no whole-number step can round.
constexpr float kLargestWholeToday = 1 << 20;

}  // namespace

float read_date_piece(std::string_view piece) {
  const int value = two_digit_value(piece[0], piece[1]);
  return value >= 0 ? static_cast<float>(value) : read_number(piece);
}

// The date must hold 8 bytes, since each piece is read as two bytes with no length check.
DatePieces read_date_pieces(std::string_view date) {
  DatePieces pieces;
  pieces.month = read_date_piece(date.substr(0, 2));
  pieces.day = read_date_piece(date.substr(3, 2));
  pieces.year = read_date_piece(date.substr(6, 2));
  return pieces;
}

float day_number(const DatePieces& date) { return day_number_in(date, date.year); }

float record_day_number(const DatePieces& record, float today_year) {
  const double year = record.year > today_year ? double{record.year} - 100 : double{record.year};
  return day_number_in(record, year);
}

int record_year(int two_digit_year, int this_year) {
  // For 99 in 2100 the first guess is 2199; 99 is greater than 0, so the result is 2099.
  const int year = this_year / 100 * 100 + two_digit_year;
  return two_digit_year > this_year % 100 ? year - 100 : year;
}

bool is_calendar_date(int month, int day, int year) {
  constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested first because it indexes the table below.
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

float age_in_days(float today, float record) { return rt::store(double{today} - double{record}); }

int age_class(float age) {
  // Negative ages fall in class 1. Exactly 30 fails the first test and gives class 2.
  for (int k = 1; k < kClassCount; ++k) {
    if (age < 30.0f * static_cast<float>(k)) return k;
  }
  return kClassCount;
}

// whole_today_ must stay declared before today_, whose initialiser reads it.
DigitDateClassifier::DigitDateClassifier(float today_day_number, float today_year)
    : whole_today_(std::trunc(today_day_number) == today_day_number &&
                   std::abs(today_day_number) <= kLargestWholeToday),
      today_(whole_today_ ? static_cast<int>(today_day_number) : 0) {
  for (int year = 0; year < 100; ++year) {
    // With today's year 26, year 98 gives 35770 - 36500 = -730.
    year_days_[year] = year * 365 - (static_cast<float>(year) > today_year ? 36500 : 0);
  }
}

}  // namespace quilmb::stats
