// The 22 rows of a bulletin, byte for byte, with the colour strings at their
// points (none for the plain bulletin).
#pragma once

#include <string>
#include <string_view>

#include "bulletin/colours.h"
#include "stats/age_stats.h"
#include "stats/config_lines.h"

namespace quilmb::bulletin {

inline constexpr int kBulletinRows = 22;
// The longest board name the title row holds.
inline constexpr int kLongestBoardName = 50;

// The label of age class k, 1 to 13, as the class rows show it: 16 bytes,
// the days centred ("  less than 30  ").
std::string_view class_label(int k);
// The label without the blanks that centre it ("less than 30").
std::string class_name(int k);

// Every row ends with CR LF. A board name over 50 bytes or a count of more
// than six digits is Illegal function call at the row that needs it.
std::string bulletin_bytes(const stats::ConfigLines& config, const stats::AgeStats& stats,
                           const BulletinColours& colours);

}  // namespace quilmb::bulletin
