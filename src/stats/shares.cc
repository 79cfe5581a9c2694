#include "stats/shares.h"

#include "rt/arith.h"
#include "rt/error.h"
#include "rt/format.h"

namespace quilmb::stats {

namespace {

constexpr double kLongestBar = 42;

}  // namespace

void compute_shares(AgeStats& stats, std::string_view bbs_name) {
  using rt::Operation;
  for (int k = 0; k < kClassCount; ++k) {
    // An empty user file leaves nobody to share out: every share is 0.
    if (stats.user_count == 0) {
      stats.class_share[k] = 0;
      continue;
    }
    // The product needs up to 31 bits; it is formed exactly and rounded only
    // with the quotient.
    const double percent = double{stats.class_count[k]} * 100;
    stats.class_share[k] = rt::at_operation(Operation::kClassShare, k + 1,
                                            [&] { return rt::divide(percent, stats.user_count); });
  }

  stats.max_share = stats.class_share[0];
  for (int k = 1; k < kClassCount; ++k) {
    if (stats.class_share[k] > stats.max_share) stats.max_share = stats.class_share[k];
  }

  stats.bar_scale = rt::at_operation(Operation::kBarScale, 0,
                                     [&] { return rt::divide(stats.max_share, kLongestBar); });

  for (int k = 0; k < kClassCount; ++k) {
    // Nobody counted: no bar to scale, and no division of 0 by 0.
    if (stats.max_share == 0) {
      stats.bar_length[k] = 0;
      continue;
    }
    stats.bar_length[k] = rt::at_operation(Operation::kBarLength, k + 1, [&] {
      return rt::divide(stats.class_share[k], stats.bar_scale);
    });
  }

  stats.title_indent = rt::at_operation(Operation::kTitleIndent, 0, [&] {
    return rt::store(rt::round_down((50.0 - rt::text_length(bbs_name)) / 2));
  });
}

}  // namespace quilmb::stats
