// The run's stages before the bulletins, each failing with its stage: the
// run goes through them, and so does the check of a board.
#pragma once

#include "stats/age_stats.h"
#include "stats/config.h"
#include "stats/config_lines.h"

namespace quilmb::stats {

// found: the configuration the run found and judged, if it did.
ConfigLines config_stage(std::optional<system::FoundFile> found, const LineSeen& seen = {});
// A failure names the user file.
AgeStats scan_stage(const ConfigLines& config);
void shares_stage(AgeStats& stats, const ConfigLines& config);

}  // namespace quilmb::stats
