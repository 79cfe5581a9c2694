#include "stats/age.h"

#include "rt/arith.h"
#include "stats/age_stats.h"
#include "stats/read_number.h"

namespace quilmb::stats {

namespace {

// The usual piece, two decimal digits, without the general rule.
float read_piece(std::string_view piece) {
  const unsigned tens = static_cast<unsigned char>(piece[0]) - '0';
  const unsigned units = static_cast<unsigned char>(piece[1]) - '0';
  if (tens <= 9 && units <= 9) return static_cast<float>(tens * 10 + units);
  return read_number(piece);
}

float day_number_in(const DatePieces& date, double year) {
  return rt::store(double{date.month} * 30 + double{date.day} + year * 365);
}

}  // namespace

DatePieces read_date_pieces(std::string_view date) {
  DatePieces pieces;
  pieces.month = read_piece(date.substr(0, 2));
  pieces.day = read_piece(date.substr(3, 2));
  pieces.year = read_piece(date.substr(6, 2));
  return pieces;
}

float day_number(const DatePieces& date) { return day_number_in(date, date.year); }

float record_day_number(const DatePieces& record, float today_year) {
  const double year = record.year > today_year ? double{record.year} - 100 : double{record.year};
  return day_number_in(record, year);
}

float age_in_days(float today, float record) { return rt::store(double{today} - double{record}); }

int age_class(float age) {
  for (int k = 1; k < kClassCount; ++k) {
    if (age < 30.0f * static_cast<float>(k)) return k;
  }
  return kClassCount;
}

}  // namespace quilmb::stats
