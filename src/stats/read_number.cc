#include "stats/read_number.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rt/arith.h"
#include "rt/ascii.h"
#include "rt/error.h"

namespace quilmb::stats {

namespace {

// Keeps an absurd exponent from overflowing while it is read; the value is
// then out of single range either way.
constexpr std::int64_t kExponentCap = 1'000'000;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_passed_over(char c) { return is_blank(c) || c == '\r'; }

int digit_value(char c, int base) {
  const char u = rt::ascii_upper(c);
  int value = base;
  if (u >= '0' && u <= '9') value = u - '0';
  if (u >= 'A' && u <= 'F') value = u - 'A' + 10;
  return value < base ? value : -1;
}

// Walks the text with the passed-over bytes out of sight.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  // The next byte that counts, or 0 at the end (a NUL ends a number anyway).
  char peek() {
    while (at_ < text_.size() && is_passed_over(text_[at_])) ++at_;
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  void take() { ++at_; }
  bool take_if(char wanted) {
    if (rt::ascii_upper(peek()) != wanted) return false;
    take();
    return true;
  }
  // The "&" of a base-8 number is looked for past blanks, tabs and line feeds only.
  bool starts_with_ampersand() {
    std::size_t first = at_;
    while (first < text_.size() && is_blank(text_[first])) ++first;
    if (first == text_.size() || text_[first] != '&') return false;
    at_ = first + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

struct Number {
  double exact = 0;    // as written; looked at only when whole
  float value = 0;     // rounded to single
  bool whole = false;  // digits only, no point and no exponent
};

Number read_based(Cursor& in) {
  int base = 8;
  if (in.take_if('H')) {
    base = 16;
  } else {
    in.take_if('O');  // "&O" is the long way of asking for base 8
  }
  Number number;
  for (int d; (d = digit_value(in.peek(), base)) >= 0; in.take()) {
    number.exact = number.exact * base + d;
    number.whole = true;
  }
  number.value = rt::store(number.exact);
  return number;
}

std::string take_digits(Cursor& in) {
  std::string digits;
  for (; digit_value(in.peek(), 10) >= 0; in.take()) digits += in.peek();
  return digits;
}

// Rounded once, from the decimal digits themselves, to the nearest single.
float nearest_single(bool negative, const std::string& digits, std::int64_t exponent) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  const std::string clean =
      (negative ? "-" : "") + digits.substr(first) + "e" + std::to_string(exponent);
  const float value = std::strtof(clean.c_str(), nullptr);
  if (std::isinf(value)) rt::fail(rt::kOverflow);
  return value;
}

Number read_decimal(Cursor& in) {
  const bool negative = in.peek() == '-';
  if (negative || in.peek() == '+') in.take();

  std::string digits = take_digits(in);
  const bool point = in.take_if('.');
  const std::string fraction = point ? take_digits(in) : std::string();
  std::int64_t exponent = 0;
  bool exponent_written = false;
  if (in.take_if('E') || in.take_if('D')) {
    exponent_written = true;
    const bool negative_exponent = in.peek() == '-';
    if (negative_exponent || in.peek() == '+') in.take();
    for (int d; (d = digit_value(in.peek(), 10)) >= 0; in.take()) {
      if (exponent < kExponentCap) exponent = exponent * 10 + d;
    }
    if (negative_exponent) exponent = -exponent;
  }

  Number number;
  digits += fraction;
  if (digits.empty()) return number;  // no mantissa digit: 0, whatever follows
  number.whole = !point && !exponent_written;
  number.value = nearest_single(negative, digits, exponent - std::int64_t(fraction.size()));
  if (number.whole) number.exact = (negative ? -1 : 1) * std::strtod(digits.c_str(), nullptr);
  return number;
}

bool whole_in(const Number& number, double low, double high) {
  return number.whole && number.exact >= low && number.exact <= high;
}

}  // namespace

float read_number(std::string_view text) {
  Cursor in(text);
  const Number number = in.starts_with_ampersand() ? read_based(in) : read_decimal(in);
  // The byte that ended the number may declare its type, which the number must fit.
  const char after = in.peek();
  if (after == '%' && !whole_in(number, -32768, 32767)) rt::fail(rt::kTypeMismatch);
  if (after == '&' && !whole_in(number, -2147483648.0, 2147483647.0)) {
    rt::fail(rt::kTypeMismatch);
  }
  return number.value;
}

}  // namespace quilmb::stats
