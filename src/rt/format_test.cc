/*
 * Pins the exact bytes of the number, share, run and length functions, with the blanks at the
 * front included. Most number tests walk a table of inputs and expected texts, and the values sit
 * at the edges where rounding, the layout or the width changes. What counts is the value the
 * single holds, not the decimal literal written, so several rows note the held value. The refusals
 * are checked through the error number that comes out of a lambda.
 */
#include "rt/format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "rt/arith.h"
#include "rt/error_testing.h"

namespace quilmb::rt {
namespace {

// An integer constant in a row must be exactly representable as a single, as 99999992 is;
// otherwise the braces make it a narrowing conversion and the row does not compile.
struct TextCase {
  float value;
  std::string expected;
};

// The plain layout ends at seven places before the point: 9999999 has exponent 6 and fits, while
// 10000000 has exponent 7, needs eight places and turns to the exponent form.
TEST(NumberText, CountsAreTheirDigitsUpToSevenDigits) {
  const std::vector<TextCase> cases = {
      {0, " 0"},
      {7, " 7"},
      {42, " 42"},
      {999999, " 999999"},
      {1000000, " 1000000"},
      {9999999, " 9999999"},
      {10000000, " 1E+07"},
      {12345678, " 1.234568E+07"},  // the 8th digit raises the 7th
      {16777216, " 1.677722E+07"},
      {99999992, " 9.999999E+07"},  // the largest single below 10^8
      {9999999.5f, " 1E+07"},       // held as 10^7
  };
  for (const TextCase& c : cases) EXPECT_EQ(number_text(c.value), c.expected) << c.value;
  EXPECT_EQ(trim_leading_blanks(number_text(0)), "0");
  EXPECT_EQ(trim_leading_blanks(number_text(9999999)), "9999999");
}

// Small values stay plain while their last digit stands at most 7 places below the point.
// 0.0001234 has exponent -4 and four digits, so its last place is -4 - 4 + 1 = -7; seven digits
// from the same start reach -10. Negative zero gets the blank because the sign test is value < 0.
TEST(NumberText, FractionsAndNegativeValues) {
  const std::vector<TextCase> cases = {
      {0.5f, " .5"},
      {0.05f, " .05"},
      {-0.5f, "-.5"},
      {-42, "-42"},
      {-0.0f, " 0"},
      {-12345678, "-1.234568E+07"},
      {0.1f, " .1"},                 // held as 0.100000001490116...
      {123.456f, " 123.456"},        // held as 123.456001281738...
      {100.0f / 3, " 33.33333"},
      {2.0f / 3, " .6666667"},       // held as 0.666666686534...: the 8th digit is 8
      {1.29999995f, " 1.3"},         // 1.29999995231...: the carry runs through the nines
      {0.99999994f, " .9999999"},    // the largest single below 1
      {1e-7f, " .0000001"},          // last digit 7 places below the point: still plain
      {0.0001234f, " .0001234"},
      {0.00012345678f, " 1.234568E-04"},  // its 7th digit would stand 10 places below
      {FLT_MAX, " 3.402823E+38"},
      {FLT_TRUE_MIN, " 1.401298E-45"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(number_text(c.value), c.expected) << c.value;
}

// For 0.01f the first seven digits are 9999999 and the 8th is 7, so the carry gives 10000000; the
// extra digit lifts the exponent from -3 to -2, and stripping the zeros leaves "1".
TEST(NumberText, CarryThroughSevenNinesReachesTheNextPowerOfTen) {
  // None of these powers of ten is a single; each is held just below it.
  const std::vector<TextCase> cases = {
      {0.01f, " .01"},          // 9.99999977648258e-3
      {1e-5f, " .00001"},       // 9.99999974737875e-6
      {1e-8f, " 1E-08"},        // 9.99999993922529e-9
      {1e11f, " 1E+11"},        // 99999997952
      {-1e17f, "-1E+17"},       // 9.9999998430674944e16
  };
  for (const TextCase& c : cases) EXPECT_EQ(number_text(c.value), c.expected) << c.value;
}

// A tab stops the trimming just as a digit does, and blanks after the first other byte stay.
TEST(TrimLeadingBlanks, DropsOnlyByte32) {
  EXPECT_EQ(trim_leading_blanks("  7"), "7");
  EXPECT_EQ(trim_leading_blanks(""), "");
  EXPECT_EQ(trim_leading_blanks("   "), "");
  EXPECT_EQ(trim_leading_blanks("\t7"), "\t7");
  EXPECT_EQ(trim_leading_blanks(" \t 7 "), "\t 7 ");
}

TEST(FormatShare, RoundsByTheSecondDecimalOfTheHeldValue) {
  const std::vector<TextCase> cases = {
      {0, "   0.0"},
      {0.04f, "   0.0"},
      {0.05f, "   0.1"},
      {0.25f, "   0.3"},
      {0.95f, "   0.9"},
      {0.96f, "   1.0"},
      {5.25f, "   5.3"},
      {12.25f, "  12.3"},
      {100.0f / 3, "  33.3"},
      {99.95f, "  99.9"},
      {99.96f, " 100.0"},
      {100, " 100.0"},
      {999.94f, " 999.9"},
      {-1.25f, "  -1.3"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(format_share(c.value), c.expected) << c.value;
}

// Takes the percentage through divide, so the quotient's own rounding decides the ties: 1999 of
// 2000 ends with 94 hundredths and shows 99.9, 2000 of 2001 with 95 and shows 100.0.
TEST(FormatShare, SharesOfUsers) {
  struct Case {
    double users;
    double of;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {1, 400, "   0.3"},      // exactly 0.25
      {1, 2000, "   0.1"},     // 0.05, held slightly above
      {1, 3000, "   0.0"},
      {1999, 2000, "  99.9"},  // 99.95, held slightly below
      {2000, 2001, " 100.0"},  // about 99.950025
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_share(divide(c.users * 100, c.of)), c.expected) << c.users << "/" << c.of;
  }
}

// The width is judged after rounding and with the sign counted: "-123.4" is six bytes against a
// field of five.
TEST(FormatShare, MarksAValueThatDoesNotFit) {
  const std::vector<TextCase> cases = {
      {1234.56f, " %1234.6"},
      {999.95f, " %1000.0"},  // held as 999.950012...: rounding makes a fourth place
      {-123.4f, " %-123.4"},
      {9999999, " %9999999.0"},
      {12345678, " %1.234568E+07"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(format_share(c.value), c.expected) << c.value;
}

TEST(Runs, RepeatBlanksOrTheFirstByte) {
  EXPECT_EQ(blank_run(0), "");
  EXPECT_EQ(blank_run(3), "   ");
  EXPECT_EQ(blank_run(32767), std::string(32767, ' '));
  EXPECT_EQ(char_run(0, "="), "");
  EXPECT_EQ(char_run(4, "\xCD\xBA"), "\xCD\xCD\xCD\xCD");
  // The text is built with an explicit length, because a literal "\0" would convert to an empty
  // view and be refused.
  EXPECT_EQ(char_run(2, std::string(1, '\0')), std::string(2, '\0'));
}

TEST(Runs, RefuseANegativeCountTooLongARunAndAnEmptyText) {
  EXPECT_EQ(error_number_of([] { blank_run(-1); }), kIllegalFunctionCall);
  EXPECT_EQ(error_number_of([] { blank_run(32768); }), kIllegalFunctionCall);
  EXPECT_EQ(error_number_of([] { char_run(-1, "x"); }), kIllegalFunctionCall);
  EXPECT_EQ(error_number_of([] { char_run(3, ""); }), kIllegalFunctionCall);
  // The empty text is refused before the count matters, so even a run of zero bytes fails.
  EXPECT_EQ(error_number_of([] { char_run(0, ""); }), kIllegalFunctionCall);
}

TEST(TextLength, CountsEveryByteUpToTheLongestText) {
  EXPECT_EQ(text_length(""), 0);
  // The length 3 is given so that the NUL counts as a byte instead of ending the text.
  EXPECT_EQ(text_length(std::string("a\0\xFF", 3)), 3);
  EXPECT_EQ(text_length(std::string(32767, 'x')), 32767);
  EXPECT_EQ(error_number_of([] { text_length(std::string(32768, 'x')); }), kIllegalFunctionCall);
}

}  // namespace
}  // namespace quilmb::rt
