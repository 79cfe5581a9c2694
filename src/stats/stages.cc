/*
 * Runs each step inside rt::in_stage, under its own stage. The order is fixed by the data: the
 * configuration gives the user file's path and the board's name, and the shares need the scan's
 * counts.
 */
#include "stats/stages.h"

#include "rt/error.h"
#include "stats/scan.h"
#include "stats/shares.h"

namespace quilmb::stats {

ConfigLines config_stage(const system::RunWalks& walks, std::optional<system::FoundFile> found,
                         const LineSeen& seen) {
  // The lambda moves found away, so it can run just once.
  return rt::in_stage(rt::Stage::kConfig,
                      [&] { return load_config(walks, std::move(found), seen); });
}

AgeStats scan_stage(const system::RunWalks& walks, const ConfigLines& config,
                    DateSurvey* survey) {
  return rt::in_stage(rt::Stage::kScan,
                      [&] { return scan_users(walks, config.users_path, survey); });
}

void shares_stage(AgeStats& stats, const ConfigLines& config) {
  rt::in_stage(rt::Stage::kShares, [&] { compute_shares(stats, config.bbs_name); });
}

}  // namespace quilmb::stats
