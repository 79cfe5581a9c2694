/*
 * Carries one AgeStats through the whole run: the scan creates it with the counts, compute_shares
 * adds the figures derived from them, and both bulletin writers then read it. The configuration
 * comes first because every later step takes a path or name from it, even the progress display. A
 * stage that throws ends the run there, so later stages never start.
 */
#include "stats/run.h"

#include "bulletin/colours.h"
#include "bulletin/writer.h"
#include "rt/error.h"
#include "rt/files.h"
#include "stats/config.h"
#include "stats/progress.h"
#include "stats/scan.h"
#include "stats/shares.h"

namespace quilmb::stats {

void run(rt::Console& console) {
  console.clear_screen();
  draw_banner(console);
  console.flush();

  const ConfigLines config = rt::in_stage(rt::Stage::kConfig, [] { return load_config(); });
  const bulletin::BulletinColours colours = bulletin::ansi_colours();

  draw_progress(console, ProgressState::kReadingUsers, config.bulletin_base);
  AgeStats stats = rt::in_stage(rt::Stage::kScan, [&] { return scan_users(config.users_path); });
  // Changes stats in place, and must precede both writers.
  rt::in_stage(rt::Stage::kShares, [&] { compute_shares(stats, config.bbs_name); });

  // The bulletins' directory is flushed once, after both are in place (or
  // when the plain one fails, for the ANSI one).
  rt::DirectoryFlush replaced;
  draw_progress(console, ProgressState::kAnsiBulletin, config.bulletin_base);
  rt::in_stage(rt::Stage::kAnsiBulletin,
               [&] { bulletin::write_ansi_bulletin(config, stats, colours, replaced); });

  draw_progress(console, ProgressState::kPlainBulletin, config.bulletin_base);
  rt::in_stage(rt::Stage::kPlainBulletin,
               [&] { bulletin::write_plain_bulletin(config, stats, replaced); });
  // Reached only when both writers have returned without throwing.
  replaced.flush();

  draw_finished(console);
}

}  // namespace quilmb::stats
