// The fast paths for the usual date, side by side with the general rules.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "rt/error_testing.h"
#include "stats/age.h"
#include "stats/read_number.h"
#include "stats/scan.h"

namespace quilmb::stats {
namespace {

using rt::error_number_of;

// Holding the error beside the value lets one comparison cover both outcomes: the same value or
// the same failure.
struct Reading {
  std::uint32_t bits = 0;  // the value's bits: -0 and 0 differ
  int error = 0;
  bool operator==(const Reading&) const = default;
};

// Runs one read and records how it came out. Bits are zeroed on an error, so two failed readings
// are equal exactly when their error numbers are.
template <typename Read>
Reading reading_of(Read&& read) {
  Reading reading;
  reading.error = error_number_of([&] { reading.bits = std::bit_cast<std::uint32_t>(read()); });
  if (reading.error != 0) reading.bits = 0;
  return reading;
}

// Builds the current day through the general piece reader, so the expected classes do not rest on
// the fast path under test.
Today today_of(std::string_view mm_dd_yy) {
  const DatePieces pieces = read_date_pieces(mm_dd_yy);
  return Today{day_number(pieces), pieces.year};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Goes through all 65,536 byte pairs, first as a lone piece and then inside a date. The fast path
// may decline a text, but where it answers it must match the rule.
TEST(DatePiece, FastPathAgreesWithTheRuleOnEveryTwoByteText) {
  const Today today = today_of("12-22-26");
  const DigitDateClassifier fast(today.day_number, today.year);
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string text{static_cast<char>(first), static_cast<char>(second)};
      SCOPED_TRACE(::testing::Message() << "bytes " << first << " " << second);
      const Reading rule = reading_of([&] { return read_number(text); });
      EXPECT_EQ(reading_of([&] { return read_date_piece(text); }), rule);

      // A negative result means the pair is not two digits; "07" gives 7, which must equal the
      // rule's float bit for bit.
      const int value = two_digit_value(text[0], text[1]);
      EXPECT_EQ(value >= 0, is_digit(text[0]) && is_digit(text[1]));
      if (value >= 0) {
        EXPECT_EQ(reading_of([&] { return static_cast<float>(value); }), rule);
      }

      // The same text as each piece of an otherwise usual date.
      for (std::size_t at : {0, 3, 6}) {
        // The date is rebuilt for each position, so only one piece differs from the usual one.
        std::string date = "07-04-25";
        date.replace(at, 2, text);
        const int fast_class = fast.class_of(date.data());
        // Class 0 is the classifier declining the date. It must do so exactly when the replaced
        // piece is not two digits, so even month 99 gets a class.
        EXPECT_EQ(fast_class != 0, value >= 0) << date;
        if (fast_class != 0) {
          EXPECT_EQ(fast_class, record_class(today, date, 2)) << date;
        }
      }
    }
  }
}

// Tries all 1,000,000 digit dates against five current days, impossible months and days included.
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
          // The count rises only on a mismatch, and only the first five are printed; the check
          // after the loops still sees the full number.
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
  // The half in 9500.5 makes the day number fractional, so even an ordinary date must get 0.
  const DigitDateClassifier fast(9500.5f, 26);
  EXPECT_EQ(fast.class_of("12-22-26"), 0);
}

}  // namespace
}  // namespace quilmb::stats
