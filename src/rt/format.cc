#include "rt/format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rt/error.h"

namespace quilmb::rt {

namespace {

constexpr int kKeptDigits = 7;

// The significant digits of a non-zero magnitude and the power of ten of the
// first one: 123.5 gives "1235" and 2.
struct Digits {
  std::string digits;
  int exponent = 0;
};

// Expanded to 16 digits first, then cut to 7 by the 8th digit alone: the two
// roundings together are the rule, not one rounding to 7 digits.
Digits seven_digits(double magnitude) {
  char expanded[32];
  std::snprintf(expanded, sizeof expanded, "%.15e", magnitude);
  const std::string text = expanded;  // "d.ddddddddddddddde+XX"
  const std::string sixteen = text.substr(0, 1) + text.substr(2, 15);
  const int exponent = std::atoi(text.c_str() + text.find('e') + 1);

  long kept = std::stol(sixteen.substr(0, kKeptDigits));
  if (sixteen[kKeptDigits] >= '5') ++kept;
  Digits result{std::to_string(kept), exponent};
  // A carry through all seven nines makes an eighth digit: one power of ten more.
  result.exponent += static_cast<int>(result.digits.size()) - kKeptDigits;
  result.digits.resize(kKeptDigits);
  result.digits.erase(result.digits.find_last_not_of('0') + 1);
  return result;
}

std::string plain_layout(const Digits& d) {
  const int before_point = d.exponent + 1;
  const int count = static_cast<int>(d.digits.size());
  if (before_point <= 0) return "." + std::string(-before_point, '0') + d.digits;
  if (count <= before_point) return d.digits + std::string(before_point - count, '0');
  return d.digits.substr(0, before_point) + "." + d.digits.substr(before_point);
}

std::string exponent_layout(const Digits& d) {
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", d.exponent < 0 ? '-' : '+',
                std::abs(d.exponent));
  return text + exponent;
}

// The digits of a magnitude without a sign position: "42", ".5", "1E+07".
std::string unsigned_text(double magnitude) {
  if (magnitude == 0) return "0";
  const Digits d = seven_digits(magnitude);
  const int before_point = d.exponent + 1;
  const int last_place = d.exponent - static_cast<int>(d.digits.size()) + 1;
  const bool plain = before_point <= kKeptDigits && last_place >= -kKeptDigits;
  return plain ? plain_layout(d) : exponent_layout(d);
}

constexpr int kShareField = 5;  // "###.#"

// A single below 10^7 has at most seven places before the point after
// rounding to one decimal; from there on the field falls back to the exponent form.
constexpr double kShareDigitsLimit = 1e7;

// "###.#" rounded by the second decimal of the exact value; wider when it
// does not fit, so the caller can tell.
std::string share_digits(double value) {
  const double magnitude = std::fabs(value);
  const std::string sign = value < 0 ? "-" : "";
  if (magnitude >= kShareDigitsLimit) return sign + unsigned_text(magnitude);
  // magnitude * 100 is exact in double: 24 bits of a single times 7 bits.
  const auto hundredths = static_cast<std::int64_t>(std::floor(magnitude * 100));
  const std::int64_t tenths = hundredths / 10 + (hundredths % 10 >= 5 ? 1 : 0);
  return sign + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

std::string number_text(float value) {
  const double exact = value;
  return (exact < 0 ? "-" : " ") + unsigned_text(std::fabs(exact));
}

std::string trim_leading_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string format_share(float value) {
  const std::string digits = share_digits(value);
  const int width = static_cast<int>(digits.size());
  const std::string field =
      width <= kShareField ? std::string(kShareField - width, ' ') + digits : "%" + digits;
  return " " + field;
}

std::string blank_run(int n) { return char_run(n, " "); }

std::string char_run(int n, std::string_view text) {
  if (n < 0 || static_cast<std::size_t>(n) > kLongestText || text.empty()) {
    fail(kIllegalFunctionCall);
  }
  return std::string(static_cast<std::size_t>(n), text.front());
}

int text_length(std::string_view text) {
  if (text.size() > kLongestText) fail(kIllegalFunctionCall);
  return static_cast<int>(text.size());
}

}  // namespace quilmb::rt
