#include "app/run.h"

#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "app/progress.h"
#include "app/run_log.h"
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

// The run's facts for the log and the journal, as the stages tell them.
class FactsWatcher final : public stats::RunWatcher {
 public:
  void board_user_taken(const system::BoardUser& user) override {
    facts.identity_settled = user.decided;
    facts.board_user = user.became ? user.name : "";
    facts.files = run_files_named(config_lines_);
  }
  void config_line_read(int, const std::string& text, stats::LineEnd) override {
    config_lines_.push_back(text);
    facts.files = run_files_named(config_lines_);
  }
  void users_counted(const stats::AgeStats& counts) override {
    // The records counted into the classes: all but the first.
    std::uint64_t counted = 0;
    for (const float count : counts.class_count) counted += static_cast<std::uint64_t>(count);
    facts.users_counted = counted;
  }
  void bulletin_made(rt::Stage, std::string_view name) override {
    facts.bulletins_replaced.emplace_back(name);
  }

  RunFacts facts;

 private:
  std::vector<std::string> config_lines_;
};

}  // namespace

RunEnd run_to_end(rt::Console& console, const cli::BoardPlace& place, const ReportEnd& report_end,
                  system::RunWalks& walks) {
  stats::RunOutcome outcome;
  FactsWatcher facts;
  try {
    std::optional<ProgressDisplay> progress;
    std::vector<stats::RunWatcher*> watchers = {&facts};
    if (!report_end.quiet) watchers.push_back(&progress.emplace(console));
    bulletin::ReplacingSink replacing(walks);
    outcome = bulletin::run_stages(bulletin::Pass::kRun, place, watchers, replacing, walks);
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
