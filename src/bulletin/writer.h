// The two bulletin stages.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "bulletin/colours.h"
#include "stats/age_stats.h"
#include "stats/config_lines.h"
#include "system/run_walks.h"

namespace quilmb::bulletin {

// The bulletins' names, as the run builds them from line 4, the bulletin base:
// the names it writes, shows in its progress display and --check tells.
inline std::string ansi_bulletin_name(std::string_view bulletin_base) {
  return std::string(bulletin_base) + ".ANS";
}
inline std::string plain_bulletin_name(std::string_view bulletin_base) {
  return std::string(bulletin_base) + ".BBS";
}

// Writes bulletin_base + ".ANS", with the colour strings, and then
// bulletin_base + ".BBS", without them; each whole to a new file that takes
// the old one's place only once complete and on the disk. A failure of the
// ANSI bulletin is its stage's and leaves both bulletins old; a failure of
// the plain one is its stage's and comes with the ANSI one in place.
// plain_stage_begins is called where the plain bulletin's stage begins, once
// the ANSI one is in place.
// walks: the run's, which find the bulletins.
void write_bulletins(const system::RunWalks& walks, const stats::ConfigLines& config,
                     const stats::AgeStats& stats, const BulletinColours& ansi_colours,
                     const std::function<void()>& plain_stage_begins);

}  // namespace quilmb::bulletin
