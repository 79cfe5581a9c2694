#include "rt/arith.h"

#include <cmath>

#include "rt/error.h"

namespace quilmb::rt {

namespace {

// Halfway between the largest single and 2^128: from here on (the tie goes to
// the even 2^128) a value rounds beyond single precision.
constexpr double kTooLargeForSingle = 0x1.ffffffp+127;

}  // namespace

float store(double value) {
  if (!(std::fabs(value) < kTooLargeForSingle)) fail(kOverflow);
  return static_cast<float>(value);
}

float divide(double dividend, double divisor) {
  if (divisor == 0) fail(dividend == 0 ? kOverflow : kDivisionByZero);
  return store(dividend / divisor);
}

std::int16_t to_int16(double value) {
  if (!std::isfinite(value)) fail(kOverflow);
  // value - floor(value) is exact for every double, so the halfway test is too.
  const double below = std::floor(value);
  const double fraction = value - below;
  const bool below_is_odd = std::floor(below / 2) != below / 2;  // halving an integer is exact
  const double nearest = fraction > 0.5 || (fraction == 0.5 && below_is_odd) ? below + 1 : below;
  if (nearest < -32768 || nearest > 32767) fail(kOverflow);
  return static_cast<std::int16_t>(nearest);
}

double round_down(double value) { return std::floor(value); }

}  // namespace quilmb::rt
