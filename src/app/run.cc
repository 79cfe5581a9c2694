#include "app/run.h"

#include "app/progress.h"
#include "bulletin/colours.h"
#include "bulletin/writer.h"
#include "rt/error.h"
#include "stats/config.h"
#include "stats/scan.h"
#include "stats/shares.h"

namespace quilmb::stats {

ConfigLines config_stage(const LineSeen& seen) {
  return rt::in_stage(rt::Stage::kConfig, [&] { return load_config(seen); });
}

AgeStats scan_stage(const ConfigLines& config) {
  return rt::in_stage(rt::Stage::kScan, [&] { return scan_users(config.users_path); });
}

void shares_stage(AgeStats& stats, const ConfigLines& config) {
  rt::in_stage(rt::Stage::kShares, [&] { compute_shares(stats, config.bbs_name); });
}

void run(rt::Console& console) {
  console.clear_screen();
  draw_banner(console);
  console.flush();

  const ConfigLines config = config_stage();
  const bulletin::BulletinColours colours = bulletin::ansi_colours();

  draw_progress(console, ProgressState::kReadingUsers, config.bulletin_base);
  AgeStats stats = scan_stage(config);
  shares_stage(stats, config);

  draw_progress(console, ProgressState::kAnsiBulletin, config.bulletin_base);
  bulletin::write_bulletins(config, stats, colours, [&] {
    draw_progress(console, ProgressState::kPlainBulletin, config.bulletin_base);
  });

  draw_finished(console);
}

}  // namespace quilmb::stats
