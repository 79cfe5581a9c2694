#include "app/run.h"

#include <new>

#include "app/progress.h"
#include "bulletin/stages.h"
#include "rt/report.h"
#include "stats/age_stats.h"
#include "stats/run_watcher.h"

namespace quilmb::app {

namespace {

// The lines for standard error of a run that succeeded.
std::string warnings_of(const stats::RunOutcome& outcome) {
  if (!stats::shows_no_users(*outcome.counts)) return "";
  return rt::warning_text(rt::Explanation::kUsersNone, outcome.users_file);
}

}  // namespace

RunEnd run_to_end(rt::Console& console, const cli::BoardPlace& place, const ReportEnd& report_end) {
  stats::RunOutcome outcome;
  try {
    ProgressDisplay progress(console);
    stats::RunWatcher* const watchers[] = {&progress};
    bulletin::ReplacingSink replacing;
    outcome = bulletin::run_stages(bulletin::Pass::kRun, place, watchers, replacing);
    if (!outcome.failure) return normal_end(console, warnings_of(outcome), report_end);
  } catch (const std::bad_alloc&) {
    return stop_with_error(console, rt::RunError(rt::kOutOfStringSpace), report_end);
  }
  return stop_with_error(console, *outcome.failure, report_end);
}

}  // namespace quilmb::app
