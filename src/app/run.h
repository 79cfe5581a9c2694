// The run: banner, configuration, user scan, shares and both bulletins, with
// the progress display following each stage. A failure leaves it as a
// RunError carrying the stage that failed.
#pragma once

#include <string>

#include "rt/console.h"
#include "stats/age_stats.h"
#include "stats/config.h"
#include "stats/config_lines.h"

namespace quilmb::stats {

void run(rt::Console& console);

// The stages before the bulletins, each failing with its stage; the check
// of a board goes through them as the run does.
ConfigLines config_stage(const LineSeen& seen = {});
// A failure names the user file.
AgeStats scan_stage(const ConfigLines& config);
void shares_stage(AgeStats& stats, const ConfigLines& config);

}  // namespace quilmb::stats
