// Class shares, bar lengths and the title indent.
#pragma once

#include <string_view>

#include "stats/age_stats.h"

namespace quilmb::stats {

// Fills class_share, max_share, bar_scale, bar_length and title_indent from
// user_count, class_count and the length of bbs_name. A user count of 0
// gives shares of 0; a largest share of 0 gives bar lengths of 0.
void compute_shares(AgeStats& stats, std::string_view bbs_name);

}  // namespace quilmb::stats
