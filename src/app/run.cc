#include "app/run.h"

#include <cstdint>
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

namespace {

// The records counted into the classes: all but the first.
std::uint64_t counted_users(const stats::AgeStats& stats) {
  std::uint64_t counted = 0;
  for (const float count : stats.class_count) counted += static_cast<std::uint64_t>(count);
  return counted;
}

}  // namespace

std::string run(rt::Console& console, RunFacts& facts) {
  console.clear_screen();
  draw_banner(console);
  console.flush();

  // Before any file is read: root's run on another user's board is that user's.
  facts.board_user = system::become_board_user(stats::kConfigName).name;
  facts.identity_settled = true;
  facts.files.push_back(stats::kConfigName);
  const stats::ConfigLines config = stats::config_stage();
  const bulletin::BulletinColours colours = bulletin::ansi_colours();
  const std::string ansi_name = bulletin::ansi_bulletin_name(config.bulletin_base);
  const std::string plain_name = bulletin::plain_bulletin_name(config.bulletin_base);
  facts.files.insert(facts.files.end(),
                     {stats::users_file_name(config.users_path), ansi_name, plain_name});

  draw_progress(console, ProgressState::kReadingUsers, config.bulletin_base);
  stats::AgeStats stats = stats::scan_stage(config);
  facts.users_counted = counted_users(stats);
  std::string warnings;
  if (stats::shows_no_users(stats)) {
    warnings +=
        rt::warning_text(rt::Explanation::kUsersNone, stats::users_file_name(config.users_path));
  }
  stats::shares_stage(stats, config);

  draw_progress(console, ProgressState::kAnsiBulletin, config.bulletin_base);
  bulletin::write_bulletins(config, stats, colours, [&] {
    facts.bulletins_replaced.push_back(ansi_name);
    draw_progress(console, ProgressState::kPlainBulletin, config.bulletin_base);
  });
  facts.bulletins_replaced.push_back(plain_name);

  draw_finished(console);
  return warnings;
}

RunEnd run_to_end(rt::Console& console, const ReportEnd& report_end) {
  RunFacts facts;
  try {
    const std::string warnings = run(console, facts);
    return normal_end(console, warnings, report_end, std::move(facts));
  } catch (const rt::RunError& error) {
    return stop_with_error(console, error, report_end, std::move(facts));
  } catch (const std::bad_alloc&) {
    return stop_with_error(console, rt::RunError(rt::kOutOfStringSpace), report_end,
                           std::move(facts));
  }
}

}  // namespace quilmb::app
