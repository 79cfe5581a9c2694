// The run's stages before the bulletins, each failing with its stage: the
// sequence of stages (bulletin/stages.h) goes through them.
#pragma once

#include "stats/age_stats.h"
#include "stats/config.h"
#include "stats/config_lines.h"
#include "stats/date_survey.h"

namespace quilmb::stats {

// walks: the run's. found: the configuration the run found and judged, if
// it did.
ConfigLines config_stage(const system::RunWalks& walks, std::optional<system::FoundFile> found,
                         const LineSeen& seen = {});
// A failure names the user file. With a survey, the dates are surveyed in
// the same pass (see scan_users).
AgeStats scan_stage(const system::RunWalks& walks, const ConfigLines& config,
                    DateSurvey* survey = nullptr);
void shares_stage(AgeStats& stats, const ConfigLines& config);

}  // namespace quilmb::stats
