/*
 * Pins down the rounding and the limits of the run's arithmetic with values on and close to the
 * boundaries. Failures are compared by error number, where 0 would mean that the body returned.
 * The expected results rest on rounding to the nearest value with ties to even.
 */
#include "rt/arith.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "rt/error_testing.h"

namespace quilmb::rt {
namespace {

TEST(Store, RoundsOnceToNearestWithTiesToEven) {
  // 2^24 + 1 lies halfway between two singles and goes to the even 2^24.
  EXPECT_EQ(store(16777217.0), 16777216.0f);
  // Halfway between 16777218 and 16777220; this tie goes up, so a rule that sends ties down would
  // fail here.
  EXPECT_EQ(store(16777219.0), 16777220.0f);
  EXPECT_EQ(store(1.0 / 3), 1.0f / 3);
  EXPECT_EQ(store(1e-50), 0.0f);  // underflow raises nothing
}

TEST(Store, OverflowsOnlyPastTheLargestSingle) {
  const double max = FLT_MAX;
  const double half_ulp = std::ldexp(1.0, 103);  // halfway to 2^128
  EXPECT_EQ(store(-max), -FLT_MAX);
  // 2^80 short of the tie, still exact in a double, so it rounds down to the largest single.
  EXPECT_EQ(store(max + half_ulp - std::ldexp(1.0, 80)), FLT_MAX);
  // The tie goes to the even neighbour, which is 2^128.
  EXPECT_EQ(error_number_of([&] { store(max + half_ulp); }), kOverflow);
  EXPECT_EQ(error_number_of([] { store(-1e39); }), kOverflow);
  EXPECT_EQ(error_number_of([] { store(std::numeric_limits<double>::infinity()); }), kOverflow);
}

TEST(Divide, RoundsTheQuotientAndTellsTheTwoZeroDivisions) {
  EXPECT_EQ(divide(800, 17), static_cast<float>(800.0 / 17));
  EXPECT_EQ(divide(0, 42), 0.0f);
  EXPECT_EQ(error_number_of([] { divide(0, 0); }), kOverflow);
  EXPECT_EQ(error_number_of([] { divide(1, 0); }), kDivisionByZero);
  EXPECT_EQ(error_number_of([] { divide(-0.5, 0); }), kDivisionByZero);
  EXPECT_EQ(error_number_of([] { divide(1e30, 1e-30); }), kOverflow);
}

TEST(ToInt16, TakesTheNearestWholeNumberWithHalvesToEven) {
  struct Case {
    double value;
    int expected;
  };
  // -2.5 has the floor -3 and the fraction 0.5; -3 is odd, so the result is -2.
  // 0.49999999999999994 is the double next below 0.5: adding 0.5 and taking the floor would give
  // 1.
  const std::vector<Case> cases = {
      {10.5, 10}, {11.5, 12}, {2.5, 2}, {3.5, 4}, {0.5, 0}, {-0.5, 0}, {-2.5, -2},
      {-3.5, -4}, {0.49999999999999994, 0}, {0, 0}, {-0.0, 0},
      {41.999996185302734, 42},  // the single next below 42
      {42.000003814697266, 42},  // the single next above 42
      {32767.4, 32767}, {-32768.5, -32768}, {-32767.6, -32768},
  };
  for (const Case& c : cases) EXPECT_EQ(to_int16(c.value), c.expected) << c.value;
}

TEST(ToInt16, OverflowsOutsideSixteenBits) {
  // 32767.5 ties to the even 32768, one too many; -32768.500001 is past the tie and goes to
  // -32769.
  for (double value : {32767.5, 32768.0, -32768.500001, -32769.0, 1e300,
                       std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(error_number_of([&] { to_int16(value); }), kOverflow) << value;
  }
}

TEST(RoundDown, GoesTowardsMinusInfinity) {
  EXPECT_EQ(round_down(-0.5), -1);
  EXPECT_EQ(round_down(24.5), 24);
  EXPECT_EQ(round_down(-1.5), -2);
  EXPECT_EQ(round_down(-3), -3);
}

}  // namespace
}  // namespace quilmb::rt
