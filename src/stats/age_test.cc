#include "stats/age.h"

#include <gtest/gtest.h>

#include <string>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "stats/scan.h"

namespace quilmb::stats {
namespace {

Today today_of(std::string_view mm_dd_yy) {
  const DatePieces pieces = read_date_pieces(mm_dd_yy);
  return Today{day_number(pieces), pieces.year};
}

int class_of(std::string_view today, std::string_view last_call) {
  return record_class(today_of(today), last_call, 2);
}

TEST(Age, ClassBoundariesAreStrict) {
  EXPECT_EQ(age_class(-36495), 1);
  EXPECT_EQ(age_class(29), 1);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(age_class(30.0f * k), k + 1) << 30 * k;
  EXPECT_EQ(age_class(359.5f), 12);
  EXPECT_EQ(age_class(100000), 13);
}

TEST(Age, RecordsAgainstToday) {
  const struct {
    const char* today;
    const char* last_call;
    int expected_class;
  } cases[] = {
      {"12-22-26", "12-22-26", 1},
      {"12-22-26", "11-22-26", 2},  // exactly 30 days: the next class up
      {"12-22-26", "11-23-26", 1},
      {"12-22-26", "12-23-26", 1},  // later today this year: negative age
      {"12-22-26", "12-22-25", 13},
      {"12-22-26", "01/15/26", 12},  // separators are not looked at: 345 days
      {"12-22-26", "06-15-98", 13},  // 98 is 1998, not 2098
      {"01-01-00", "12-31-99", 1},   // 5 days across the turn of the century
      {"01-05-00", "12-01-99", 2},
      {"01-05-00", "\0\0\0\0\0\0\0\0", 2},  // day number 0: age 35
      {"12-22-26", "        ", 13},
      {"12-22-26", "13-45-26", 1},  // not rejected: it enters the formula
  };
  for (const auto& c : cases) {
    EXPECT_EQ(class_of(c.today, std::string_view(c.last_call, 8)), c.expected_class)
        << c.today << " " << c.last_call;
  }
}

TEST(Age, CenturyRuleDayNumbers) {
  EXPECT_EQ(day_number(read_date_pieces("01-01-00")), 31);
  EXPECT_EQ(record_day_number(read_date_pieces("12-31-99"), 0), 360 + 31 - 365);
  EXPECT_EQ(record_day_number(read_date_pieces("12-31-99"), 99), 360 + 31 + 99 * 365);
  // Without leading zeros a date is misread: month 1, day 5, year 9.
  const DatePieces misread = read_date_pieces("1-15-99 ");
  EXPECT_EQ(misread.month, 1);
  EXPECT_EQ(misread.day, 5);
  EXPECT_EQ(misread.year, 9);
}

TEST(Age, PercentInADatePieceIsTypeMismatchAtItsRecord) {
  for (const char* date : {"%1-01-26", "01-%1-26", "01-01-%6"}) {
    SCOPED_TRACE(date);
    const rt::RunError error =
        rt::error_of([&] { record_class(today_of("12-22-26"), date, 70000); });
    EXPECT_EQ(error.number(), rt::kTypeMismatch);
    EXPECT_EQ(error.place().operation, rt::Operation::kDatePiece);
    EXPECT_EQ(error.place().detail, 0xFFFF);  // record number past four hex digits
  }
}

TEST(Age, DigitDates) {
  EXPECT_TRUE(is_digit_date("12-20-26"));
  EXPECT_TRUE(is_digit_date("12/20/26"));  // the separators are not looked at
  EXPECT_FALSE(is_digit_date(" 1-20-26"));
  EXPECT_FALSE(is_digit_date("12-2a-26"));
  EXPECT_FALSE(is_digit_date("\0\0\0\0\0\0\0\0"));
}

// The century a two-digit year stands for, as the day numbers take it, and
// the calendar's own days, for --check to tell which dates are none.
TEST(Age, RecordYearsAndCalendarDates) {
  EXPECT_EQ(record_year(26, 2026), 2026);
  EXPECT_EQ(record_year(27, 2026), 1927);
  EXPECT_EQ(record_year(0, 2026), 2000);
  EXPECT_EQ(record_year(99, 2100), 2099);

  const struct {
    int month, day, year;
    bool calendar;
  } dates[] = {
      {12, 31, 2026, true}, {1, 1, 2000, true},   {2, 29, 2000, true},  {2, 29, 2024, true},
      {2, 29, 1900, false}, {2, 29, 2026, false}, {2, 28, 2026, true},  {4, 31, 2026, false},
      {13, 1, 2026, false}, {0, 10, 2026, false}, {10, 0, 2026, false}, {12, 32, 2026, false},
  };
  for (const auto& d : dates) {
    EXPECT_EQ(is_calendar_date(d.month, d.day, d.year), d.calendar)
        << d.month << "-" << d.day << "-" << d.year;
  }
}

}  // namespace
}  // namespace quilmb::stats
