#include "stats/read_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/error.h"
#include "rt/error_testing.h"

namespace quilmb::stats {
namespace {

using rt::error_number_of;
using rt::kTypeMismatch;

struct Case {
  std::string text;
  float value;  // ignored when the text stops the run
  bool type_mismatch = false;
};

std::string show(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    shown += c >= 32 && c < 127 ? std::string(1, c) : "\\" + std::to_string(c);
  }
  return "\"" + shown + "\"";
}

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    if (c.type_mismatch) {
      EXPECT_EQ(error_number_of([&] { read_number(c.text); }), kTypeMismatch) << show(c.text);
    } else {
      EXPECT_EQ(read_number(c.text), c.value) << show(c.text);
    }
  }
}

const std::string kNul(1, '\0');

TEST(ReadNumber, TwoByteTexts) {
  expect_cases({
      // two digits
      {"00", 0},
      {"07", 7},
      {"42", 42},
      {"99", 99},
      // a passed-over byte, then a digit
      {" 5", 5},
      {"\t5", 5},
      {"\n5", 5},
      {"\r5", 5},
      // a digit, then anything but a digit or a point
      {"5 ", 5},
      {"5\r", 5},
      {"5" + kNul, 5},
      {"5x", 5},
      {"5-", 5},
      {"5+", 5},
      {"5%", 5},
      {"5&", 5},
      {"5/", 5},
      // NUL first
      {kNul + "5", 0},
      {kNul + "%", 0},
      {kNul + kNul, 0},
      // a sign and a digit
      {"-5", -5},
      {"+5", 5},
      {"-0", 0},
      // a point and a digit
      {".5", 0.5f},
      {"5.", 5},
      // a digit and an exponent letter, either order
      {"5E", 5},
      {"5e", 5},
      {"5D", 5},
      {"5d", 5},
      {"E5", 0},
      {"e5", 0},
      {"D5", 0},
      {"d5", 0},
      // "&" forms
      {"&0", 0},
      {"&7", 7},
      {"&8", 0},
      {"&9", 0},
      {"&H", 0},
      {"&h", 0},
      {"&O", 0},
      {"&o", 0},
      {"& ", 0},
      {"&-", 0},
      {"&.", 0},
      {"&" + kNul, 0},
      {" &", 0},
      {"\t&", 0},
      {"\n&", 0},
      // stops the run
      {"%5", 0, true},
      {"%%", 0, true},
      {"% ", 0, true},
      {" %", 0, true},
      {"\t%", 0, true},
      {"\n%", 0, true},
      {"\r%", 0, true},
      {"-%", 0, true},
      {"+&", 0, true},
      {".%", 0, true},
      {".&", 0, true},
      {"E%", 0, true},
      {"e&", 0, true},
      {"D%", 0, true},
      {"d&", 0, true},
      {"&%", 0, true},
      {"&&", 0, true},
      {"\r&", 0, true},  // a carriage return hides the "&" from the base-8 form
      // no digit at all
      {"  ", 0},
      {"", 0},
      {"x5", 0},
      {"/5", 0},
      {"+-", 0},
      {"..", 0},
      {"-.", 0},
      {"EE", 0},
      {"xx", 0},
      {"H5", 0},
  });
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

TEST(ReadNumber, EveryTwoByteTextGivesAValueOrTypeMismatch) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string text{static_cast<char>(first), static_cast<char>(second)};
      float value = 0;
      const int error = error_number_of([&] { value = read_number(text); });
      if (error != 0) {
        EXPECT_EQ(error, kTypeMismatch) << show(text);
        continue;
      }
      // Two bytes hold at most two digits, a sign and a point.
      EXPECT_LE(std::abs(value), 99) << show(text);
      if (is_digit(first) && is_digit(second)) {
        EXPECT_EQ(value, (first - '0') * 10 + (second - '0')) << show(text);
      }
    }
  }
}

TEST(ReadNumber, LongerTextsFollowTheSameRule) {
  expect_cases({
      {"1-15", 1},
      {"9 ", 9},
      {"1 2", 12},
      {"- 5", -5},
      {"12.5.1", 12.5f},
      {"-.25", -0.25f},
      {"1.5E2", 150},
      {"15D-1", 1.5f},
      {"2e+3", 2000},
      {"1E", 1},
      {"1E-", 1},
      {"1E 2", 100},
      {".E5", 0},
      {"0.1", 0.1f},
      {"000000000000000000007", 7},
      {"&17", 15},
      {"&O17", 15},
      {"&H1F", 31},
      {"&hff", 255},
      {" &7x", 7},
      {"1E-50", 0},  // underflow is no error
      // The whole number a "%" or "&" after it asks for.
      {"32767%", 32767},
      {"-32768%", -32768},
      {"32768%", 0, true},
      {"-32769%", 0, true},
      {"1.0%", 0, true},
      {"1E0%", 0, true},
      {"&7%", 7},
      {"&%", 0, true},
      {"2147483647&", 2147483648.0f},
      {"-2147483648&", -2147483648.0f},
      {"2147483648&", 0, true},
      {"40000&", 40000},
      {"1.5&", 0, true},
  });
}

TEST(ReadNumber, RoundsTheDecimalValueOnceToSingle) {
  // 2^24 + 1 is halfway between two singles; ties go to the even one.
  EXPECT_EQ(read_number("16777217"), 16777216.0f);
  EXPECT_EQ(read_number("16777219"), 16777220.0f);
  // Just above the halfway point between 1 and the next single: through a
  // double it would land on the halfway point and then tie down to 1.
  EXPECT_EQ(read_number("1.00000005960464477539063"), 1.00000011920928955078125f);
  EXPECT_EQ(read_number("3.4028235E38"), 3.4028235e38f);
}

TEST(ReadNumber, AValueTooLargeForSingleIsOverflow) {
  for (const char* text :
       {"1E39", "-1D39", "99999999999999999999999999999999999999999", "1E999999999999"}) {
    EXPECT_EQ(error_number_of([&] { read_number(text); }), rt::kOverflow) << text;
  }
}

}  // namespace
}  // namespace quilmb::stats
