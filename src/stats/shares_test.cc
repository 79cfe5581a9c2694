/*
 * Feeds hand-picked user and class counts to compute_shares and compares shares, bars and indents
 * exactly, not within a tolerance. That works because the expected values are formed in double and
 * rounded to single just where compute_shares stores one. Cases about shares and bars go through
 * counted, which runs the computation with an empty name; those about an error or the name fill an
 * AgeStats themselves.
 */
#include "stats/shares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rt/error.h"
#include "rt/error_testing.h"

namespace quilmb::stats {
namespace {

// Classes past the end of class_counts keep the value AgeStats starts with, which the tests take
// to be 0. The list may hold at most kClassCount values, as the index is not checked.
AgeStats counted(float user_count, const std::vector<float>& class_counts) {
  AgeStats stats;
  stats.user_count = user_count;
  for (std::size_t k = 0; k < class_counts.size(); ++k) stats.class_count[k] = class_counts[k];
  compute_shares(stats, "");
  return stats;
}

float nearest_single(double exact) { return static_cast<float>(exact); }

TEST(ComputeShares, SeventeenRecordsGiveExactHalvesAndQuarters) {
  // The classes add up to 16, one less than the 17 users, as in a scan, which leaves out the first
  // record.
  const AgeStats stats = counted(17, {8, 4, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  const std::vector<double> shares = {800.0 / 17, 400.0 / 17, 200.0 / 17, 100.0 / 17};
  for (std::size_t k = 0; k < shares.size(); ++k) {
    EXPECT_EQ(stats.class_share[k], nearest_single(shares[k])) << "class " << k + 1;
  }
  EXPECT_EQ(stats.class_share[12], nearest_single(100.0 / 17));
  EXPECT_EQ(stats.max_share, stats.class_share[0]);
  // The scale comes from the share already stored in single, so the expected value starts from
  // that and not from 800/17.
  EXPECT_EQ(stats.bar_scale, nearest_single(double{stats.max_share} / 42));
  const std::vector<float> bars = {42, 21, 10.5f, 5.25f, 0, 0, 0, 0, 0, 0, 0, 0, 5.25f};
  for (int k = 0; k < kClassCount; ++k) {
    EXPECT_EQ(stats.bar_length[k], bars[k]) << "class " << k + 1;
  }
}

TEST(ComputeShares, NineRecordsGiveWholeBars) {
  const AgeStats stats = counted(9, {3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2});
  const std::vector<float> bars = {42, 28, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28};
  for (int k = 0; k < kClassCount; ++k) {
    EXPECT_EQ(stats.bar_length[k], bars[k]) << "class " << k + 1;
  }
}

TEST(ComputeShares, ALoneCountedUser) {
  const AgeStats two = counted(2, {0, 0, 0, 0, 1});
  for (int k = 0; k < kClassCount; ++k) {
    EXPECT_EQ(two.class_share[k], k == 4 ? 50 : 0) << "class " << k + 1;
    EXPECT_EQ(two.bar_length[k], k == 4 ? 42 : 0) << "class " << k + 1;
  }
  // 100/9 and back through the scale lands one unit in the last place below 42.
  const AgeStats nine = counted(9, {0, 1});
  EXPECT_EQ(nine.class_share[1], nearest_single(100.0 / 9));
  EXPECT_EQ(nine.bar_length[1], std::nextafter(42.0f, 0.0f));
}

TEST(ComputeShares, EqualLargestShares) {
  // Both classes have 2 * 100 / 5 = 40, and each must get the full bar.
  const AgeStats stats = counted(5, {0, 2, 0, 2});
  EXPECT_EQ(stats.max_share, 40);
  EXPECT_EQ(stats.bar_length[1], 42);
  EXPECT_EQ(stats.bar_length[3], 42);
}

TEST(ComputeShares, TheProductIsNotRoundedBeforeTheQuotient) {
  // 671089 * 100 = 67108900 lies above 2^26, where singles are 8 apart, so rounding the product
  // first would give 67108896.
  const AgeStats stats = counted(671091, {671089});
  const float exact_once = nearest_single(67108900.0 / 671091);
  const float product_rounded_first = nearest_single(double{67108900.0f} / 671091);
  // Were the two equal, the check below would pass with either order of rounding.
  ASSERT_NE(exact_once, product_rounded_first);
  EXPECT_EQ(stats.class_share[0], exact_once);
  EXPECT_NEAR(stats.class_share[0], 99.999702, 1e-6);
}

TEST(ComputeShares, NobodyToShareOutIsNoError) {
  for (float user_count : {0.0f, 1.0f}) {
    const AgeStats stats = counted(user_count, {});
    for (int k = 0; k < kClassCount; ++k) {
      EXPECT_EQ(stats.class_share[k], 0) << user_count;
      EXPECT_EQ(stats.bar_length[k], 0) << user_count;
    }
    EXPECT_EQ(stats.max_share, 0);
    EXPECT_EQ(stats.bar_scale, 0);
  }
  // With no users the counts are not looked at.
  const AgeStats stats = counted(0, {3});
  EXPECT_EQ(stats.class_share[0], 0);
  EXPECT_EQ(stats.bar_length[0], 0);
}

TEST(ComputeShares, AShareTooLargeForSingleIsOverflowAtItsClass) {
  AgeStats stats;
  stats.user_count = 1;
  // The product, 1e39, fits a double but not a single, so the failure comes with the quotient;
  // index 2 is reported as class 3.
  stats.class_count[2] = 1e37f;
  const rt::RunError error = rt::error_of([&] { compute_shares(stats, ""); });
  EXPECT_EQ(error.number(), rt::kOverflow);
  EXPECT_EQ(error.place().operation, rt::Operation::kClassShare);
  EXPECT_EQ(error.place().detail, 3);
}

TEST(ComputeShares, TitleIndentIsHalfTheRoomLeftRoundedDown) {
  struct Case {
    int name_length;
    float indent;
  };
  // Rounding goes toward minus infinity: 11 letters leave 19.5, giving 19, and 51 leave -0.5,
  // giving -1.
  const std::vector<Case> cases = {{0, 25}, {1, 24},  {10, 20}, {11, 19}, {49, 0},
                                   {50, 0}, {51, -1}, {52, -1}, {53, -2}};
  for (const Case& c : cases) {
    AgeStats stats;
    stats.user_count = 2;
    stats.class_count[0] = 1;
    compute_shares(stats, std::string(c.name_length, 'N'));
    EXPECT_EQ(stats.title_indent, c.indent) << c.name_length;
  }
}

}  // namespace
}  // namespace quilmb::stats
