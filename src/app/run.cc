/*
 * Takes a run from its stages to its end: run_to_end hands the stages their watchers and sink,
 * then gets the held lines from normal_end, with any warnings, or from stop_with_error. The caller
 * receives outcome and lines together in one RunEnd.
 */
#include "app/run.h"

#include <new>
#include <optional>
#include <vector>

#include "app/progress.h"
#include "rt/report.h"
#include "run/stages.h"
#include "stats/age_stats.h"
#include "stats/open_to_everyone_warning.h"

namespace quilmb::app {

namespace {

// The lines for standard error of a run that succeeded.
std::string warnings_of(const run::RunOutcome& outcome) {
  std::string lines;
  for (const auto& found : outcome.open_to_everyone) lines += stats::open_to_everyone_warning(found);
  // Counts and files are tested first, since both are dereferenced after that.
  if (!outcome.counts || !outcome.files || !stats::shows_no_users(*outcome.counts)) return lines;
  return lines + rt::warning_text(rt::Explanation::kUsersNone, outcome.files->users_file);
}

}  // namespace

RunEnd run_to_end(rt::Console& console, const cli::BoardPlace& place, const ReportEnd& report_end,
                  system::RunWalks& walks) {
  RunEnd end;
  run::RunOutcome& outcome = end.outcome;
  // Covers building the warnings and normal_end too, so memory running out there still makes the
  // run a failure, reported below the block.
  try {
    std::optional<ProgressDisplay> progress;
    std::vector<run::Watcher*> watchers;
    if (!report_end.quiet) watchers.push_back(&progress.emplace(console));
    run::ReplacingSink replacing(walks);
    run::run_stages(place, watchers, replacing, outcome, walks);
    if (!outcome.failure) {
      end.held_lines =
          normal_end(console, warnings_of(outcome), report_end, run::became_user(outcome));
      return end;
    }
  } catch (const std::bad_alloc&) {
    outcome.ran_out_of_memory();
  }
  end.held_lines =
      stop_with_error(console, *outcome.failure, report_end, run::became_user(outcome));
  return end;
}

}  // namespace quilmb::app
