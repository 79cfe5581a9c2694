/*
 * Checks how a date of last call becomes a day number, an age and a class from 1 to 13, and that
 * the quick way of doing so agrees with the general one. Text is cut into month, day and year, a
 * day number is made of them, and the age is today's number less the record's. The later tests run
 * DigitDateClassifier beside record_class over whole ranges of input; a class of 0 from the former
 * means that it leaves the date to the general rules.
 */
#include "stats/age.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "stats/read_number.h"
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

// Class k + 1 begins at exactly 30 * k days: 29 is still class 1, 30 is class 2, 359.5 is class 12
// and 360 is class 13, which has no upper end. Negative ages fall in class 1.
TEST(Age, ClassBoundariesAreStrict) {
  EXPECT_EQ(age_class(-36495), 1);
  EXPECT_EQ(age_class(29), 1);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(age_class(30.0f * k), k + 1) << 30 * k;
  EXPECT_EQ(age_class(359.5f), 12);
  EXPECT_EQ(age_class(100000), 13);
}

// A day number is 30 * month + day + 365 * year, so 12-22-26 is 360 + 22 + 9490 = 9872 and
// 11-22-26 is 9842, 30 days less. 13-45-26 gives 390 + 45 + 9490 = 9925, an age of -53.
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
    // The length is given because the row of NUL bytes would otherwise end at its first byte and
    // arrive as an empty text.
    EXPECT_EQ(class_of(c.today, std::string_view(c.last_call, 8)), c.expected_class)
        << c.today << " " << c.last_call;
  }
}

TEST(Age, CenturyRuleDayNumbers) {
  EXPECT_EQ(day_number(read_date_pieces("01-01-00")), 31);
  // Year 99 is above today's 00, so it counts as the century before: 99 * 365 - 100 * 365 = -365.
  // With today's year 99, on the next line, nothing is taken off.
  EXPECT_EQ(record_day_number(read_date_pieces("12-31-99"), 0), 360 + 31 - 365);
  EXPECT_EQ(record_day_number(read_date_pieces("12-31-99"), 99), 360 + 31 + 99 * 365);
  // Without leading zeros a date is misread: month 1, day 5, year 9.
  const DatePieces misread = read_date_pieces("1-15-99 ");
  // The pieces are taken at offsets 0, 3 and 6, here "1-", "5-" and "9 ", and each gives the
  // number it begins with.
  EXPECT_EQ(misread.month, 1);
  EXPECT_EQ(misread.day, 5);
  EXPECT_EQ(misread.year, 9);
}

TEST(Age, PercentInADatePieceIsTypeMismatchAtItsRecord) {
  for (const char* date : {"%1-01-26", "01-%1-26", "01-01-%6"}) {
    SCOPED_TRACE(date);
    // Record 70000 does not fit in 16 bits; the place holds the ceiling 0xFFFF, where a number
    // that wrapped would read 4464.
    const rt::RunError error =
        rt::error_of([&] { record_class(today_of("12-22-26"), date, 70000); });
    EXPECT_EQ(error.number(), rt::kTypeMismatch);
    EXPECT_EQ(error.place().operation, rt::Operation::kDatePiece);
    EXPECT_EQ(error.place().detail, 0xFFFF);  // record number past four hex digits
  }
}

// Only a date with digits at all six places counts. " 1-20-26" is refused here although the
// general rules can still read a number from " 1".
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
  // A two-digit year goes in this year's century unless that puts it after this year: 27 would be
  // 2027, so it becomes 1927, and 99 seen from 2100 becomes 2099.
  EXPECT_EQ(record_year(26, 2026), 2026);
  EXPECT_EQ(record_year(27, 2026), 1927);
  EXPECT_EQ(record_year(0, 2026), 2000);
  EXPECT_EQ(record_year(99, 2100), 2099);

  // 2000 is a leap year because 400 divides it; 1900 is not, as 100 divides it and 400 does not.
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

// The fast paths for the usual date, side by side with the general rules.

struct Reading {
  std::uint32_t bits = 0;  // the value's bits: -0 and 0 differ
  int error = 0;
  bool operator==(const Reading&) const = default;
};

// Turns a read into a value that can be compared whether it succeeded or failed, so two ways of
// reading agree only if they give the same bits or the same error number.
template <typename Read>
Reading reading_of(Read&& read) {
  Reading reading;
  reading.error = rt::error_number_of([&] { reading.bits = std::bit_cast<std::uint32_t>(read()); });
  if (reading.error != 0) reading.bits = 0;
  return reading;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

TEST(DatePiece, FastPathAgreesWithTheRuleOnEveryTwoByteText) {
  const Today today = today_of("12-22-26");
  const DigitDateClassifier fast(today.day_number, today.year);
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string text{static_cast<char>(first), static_cast<char>(second)};
      SCOPED_TRACE(::testing::Message() << "bytes " << first << " " << second);
      const Reading rule = reading_of([&] { return read_number(text); });
      EXPECT_EQ(reading_of([&] { return read_date_piece(text); }), rule);

      const int value = two_digit_value(text[0], text[1]);
      // The value is negative unless both bytes are digits, so one int carries both the answer and
      // the refusal.
      EXPECT_EQ(value >= 0, is_digit(text[0]) && is_digit(text[1]));
      if (value >= 0) {
        EXPECT_EQ(reading_of([&] { return static_cast<float>(value); }), rule);
      }

      // The same text as each piece of an otherwise usual date.
      for (std::size_t at : {0, 3, 6}) {
        std::string date = "07-04-25";
        date.replace(at, 2, text);
        const int fast_class = fast.class_of(date.data());
        // Digits alone decide whether the fast path answers: "99" as a month gets a class, while "
        // 7" gets 0.
        EXPECT_EQ(fast_class != 0, value >= 0) << date;
        // record_class is asked only when the fast path answered, since for other bytes, such as
        // "%1", it may throw.
        if (fast_class != 0) {
          EXPECT_EQ(fast_class, record_class(today, date, 2)) << date;
        }
      }
    }
  }
}

// Runs through all million digit dates for each today, months such as 00 and 99 included, since
// the formula takes them too.
TEST(DatePiece, WholeNumberClassesMatchTheRulesOnEveryDigitDate) {
  for (const char* today_text : {"12-22-26", "01-01-00", "12-31-99", "06-15-50", "02-29-04"}) {
    const Today today = today_of(today_text);
    const DigitDateClassifier fast(today.day_number, today.year);
    int mismatches = 0;
    std::string date = "00-00-00";
    for (int month = 0; month < 100; ++month) {
      for (int day = 0; day < 100; ++day) {
        for (int year = 0; year < 100; ++year) {
          for (auto [at, value] : {std::pair{0, month}, {3, day}, {6, year}}) {
            date[at] = static_cast<char>('0' + value / 10);
            date[at + 1] = static_cast<char>('0' + value % 10);
          }
          const int expected = record_class(today, date, 2);
          // The count goes up at each mismatch, but only the first five are printed, so a broken
          // formula does not flood the log.
          if (fast.class_of(date.data()) != expected && ++mismatches <= 5) {
            ADD_FAILURE() << "today " << today_text << ", last call " << date << ": class "
                          << fast.class_of(date.data()) << ", not " << expected;
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << today_text;
  }
}

TEST(DatePiece, ATodayThatIsNoWholeNumberLeavesEveryDateToTheRules) {
  // The half day makes today's number no whole number, so even a usual date must get 0.
  const DigitDateClassifier fast(9500.5f, 26);
  EXPECT_EQ(fast.class_of("12-22-26"), 0);
}

}  // namespace
}  // namespace quilmb::stats
