#include "app/run.h"

#include <new>

#include "app/progress.h"
#include "bulletin/stages.h"
#include "bulletin/writer.h"
#include "rt/report.h"
#include "stats/age_stats.h"
#include "stats/run_watcher.h"

namespace quilmb::app {

namespace {

// The run's sink: both bulletins replaced, the ANSI one first (see
// write_bulletins).
class Replacing final : public bulletin::BulletinSink {
 public:
  void take(std::span<const bulletin::Bulletin> bulletins, const stats::ConfigLines& config,
            const stats::AgeStats* counts, bulletin::BulletinSteps& steps) override {
    const bulletin::Bulletin& ansi = bulletins[0];
    const bulletin::Bulletin& plain = bulletins[1];
    steps.begins(ansi);
    bulletin::write_bulletins(config, *counts, ansi.colours, [&] {
      steps.made(ansi);
      steps.begins(plain);
    });
    steps.made(plain);
  }
};

// The lines for standard error of a run that succeeded.
std::string warnings_of(const stats::RunOutcome& outcome) {
  if (!stats::shows_no_users(*outcome.counts)) return "";
  return rt::warning_text(rt::Explanation::kUsersNone, outcome.users_file);
}

}  // namespace

RunEnd run_to_end(rt::Console& console, const ReportEnd& report_end) {
  stats::RunOutcome outcome;
  try {
    ProgressDisplay progress(console);
    stats::RunWatcher* const watchers[] = {&progress};
    Replacing replacing;
    outcome = bulletin::run_stages(bulletin::Pass::kRun, watchers, replacing);
    if (!outcome.failure) return normal_end(console, warnings_of(outcome), report_end);
  } catch (const std::bad_alloc&) {
    return stop_with_error(console, rt::RunError(rt::kOutOfStringSpace), report_end);
  }
  return stop_with_error(console, *outcome.failure, report_end);
}

}  // namespace quilmb::app
