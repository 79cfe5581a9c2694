#include "app/run.h"

#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "app/progress.h"
#include "bulletin/stages.h"
#include "bulletin/writer.h"
#include "rt/report.h"
#include "stats/age_stats.h"
#include "stats/config.h"
#include "stats/open_to_everyone_warning.h"
#include "stats/run_watcher.h"
#include "stats/scan.h"
#include "system/identity.h"

namespace quilmb::app {

namespace {

// The lines for standard error of a run that succeeded.
std::string warnings_of(const stats::RunOutcome& outcome) {
  std::string lines;
  for (const auto& found : outcome.open_to_everyone) lines += stats::open_to_everyone_warning(found);
  if (!stats::shows_no_users(*outcome.counts)) return lines;
  return lines + rt::warning_text(rt::Explanation::kUsersNone, outcome.users_file);
}

// The run's facts for the log and the journal, as the stages tell them.
class FactsWatcher final : public stats::RunWatcher {
 public:
  FactsWatcher() { facts.may_become_board_user = system::may_become_board_user(); }
  void board_user_taken(const system::BoardUser& user) override {
    facts.identity_settled = true;
    facts.board_user = user.became ? user.name : "";
    facts.files.push_back(stats::kConfigName);
  }
  void config_read(const stats::ConfigLines& config) override {
    facts.files.insert(facts.files.end(), {stats::users_file_name(config.users_path),
                                           bulletin::ansi_bulletin_name(config.bulletin_base),
                                           bulletin::plain_bulletin_name(config.bulletin_base)});
  }
  void users_counted(const stats::AgeStats& counts) override {
    // The records counted into the classes: all but the first.
    std::uint64_t counted = 0;
    for (const float count : counts.class_count) counted += static_cast<std::uint64_t>(count);
    facts.users_counted = counted;
  }
  void bulletin_made(rt::Stage, std::string_view name, system::Placed placed) override {
    facts.bulletins.push_back({std::string(name), placed});
  }

  RunFacts facts;
};

}  // namespace

RunEnd run_to_end(rt::Console& console, const cli::BoardPlace& place, const ReportEnd& report_end) {
  stats::RunOutcome outcome;
  FactsWatcher facts;
  try {
    std::optional<ProgressDisplay> progress;
    std::vector<stats::RunWatcher*> watchers = {&facts};
    if (!report_end.quiet) watchers.push_back(&progress.emplace(console));
    bulletin::ReplacingSink replacing;
    outcome = bulletin::run_stages(bulletin::Pass::kRun, place, watchers, replacing);
    if (!outcome.failure) {
      return normal_end(console, warnings_of(outcome), report_end, std::move(facts.facts));
    }
  } catch (const std::bad_alloc&) {
    return stop_with_error(console, rt::RunError(rt::kOutOfStringSpace), report_end,
                           std::move(facts.facts));
  }
  return stop_with_error(console, *outcome.failure, report_end, std::move(facts.facts));
}

}  // namespace quilmb::app
