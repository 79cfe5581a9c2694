#include "app/run.h"

#include <new>

#include "app/progress.h"
#include "bulletin/colours.h"
#include "bulletin/writer.h"
#include "rt/report.h"
#include "stats/config.h"
#include "stats/scan.h"
#include "stats/stages.h"
#include "system/identity.h"

namespace quilmb::app {

std::string run(rt::Console& console, const cli::BoardPlace& place) {
  console.clear_screen();
  draw_banner(console);
  console.flush();

  // Before any file is read: root's run on another user's board is that user's.
  system::EnteredBoard board = system::enter_board(place, stats::kConfigName);
  const stats::ConfigLines config = stats::config_stage(std::move(board.config));
  const bulletin::BulletinColours colours = bulletin::ansi_colours();

  draw_progress(console, ProgressState::kReadingUsers, config.bulletin_base);
  stats::AgeStats stats = stats::scan_stage(config);
  std::string warnings;
  if (stats::shows_no_users(stats)) {
    warnings +=
        rt::warning_text(rt::Explanation::kUsersNone, stats::users_file_name(config.users_path));
  }
  stats::shares_stage(stats, config);

  draw_progress(console, ProgressState::kAnsiBulletin, config.bulletin_base);
  bulletin::write_bulletins(config, stats, colours, [&] {
    draw_progress(console, ProgressState::kPlainBulletin, config.bulletin_base);
  });

  draw_finished(console);
  return warnings;
}

RunEnd run_to_end(rt::Console& console, const cli::BoardPlace& place, const ReportEnd& report_end) {
  try {
    const std::string warnings = run(console, place);
    return normal_end(console, warnings, report_end);
  } catch (const rt::RunError& error) {
    return stop_with_error(console, error, report_end);
  } catch (const std::bad_alloc&) {
    return stop_with_error(console, rt::RunError(rt::kOutOfStringSpace), report_end);
  }
}

}  // namespace quilmb::app
