// The two bulletins: what the run makes of line 4, and how it writes them.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "bulletin/colours.h"
#include "rt/error.h"
#include "stats/age_stats.h"
#include "stats/config_lines.h"
#include "system/replacement.h"
#include "system/run_walks.h"

namespace quilmb::bulletin {

// A bulletin as the run makes it: its stage, its name and its colours.
struct Bulletin {
  rt::Stage stage = rt::Stage::kAnsiBulletin;
  std::string name;
  BulletinColours colours;  // none for the plain bulletin
};

// The ANSI bulletin, then the plain one.
using Bulletins = std::array<Bulletin, 2>;

// The bulletins of line 4, the bulletin base: bulletin_base + ".ANS" with
// the colour strings, and bulletin_base + ".BBS" without them. Their names
// are built here alone: the names the run writes, shows in its progress
// display and --check tells.
Bulletins bulletins_of(const std::string& bulletin_base);

// Writes each bulletin whole to a new file that takes the old one's place
// only once complete and on the disk, the ANSI one first. A failure of the
// ANSI bulletin is its stage's and leaves both bulletins old; a failure of
// the plain one is its stage's and comes with the ANSI one in place.
// plain_stage_begins is called where the plain bulletin's stage begins, once
// the ANSI one is in place, with what placing it did; what placing the plain
// one did is returned. walks: the run's, which find the bulletins.
system::Placed write_bulletins(const system::RunWalks& walks, const stats::ConfigLines& config,
                               const stats::AgeStats& stats, const Bulletins& bulletins,
                               const std::function<void(system::Placed)>& plain_stage_begins);

}  // namespace quilmb::bulletin
