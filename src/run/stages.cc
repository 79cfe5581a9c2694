#include "run/stages.h"

#include <exception>
#include <optional>
#include <utility>

#include "stats/config.h"
#include "stats/date_survey.h"
#include "stats/scan.h"
#include "stats/shares.h"
#include "system/identity.h"
#include "system/open_to_everyone.h"

namespace quilmb::run {

namespace {

using rt::Stage;

// The run's way: a failure ends it. --check's: it goes on to every stage it
// can still look at.
enum class Pass { kRun, kCheck };

// Where the sequence hands the bulletins on; counts is null where they were
// not counted and shared out.
using TakeBulletins =
    std::function<void(const bulletin::Bulletins& bulletins, const stats::ConfigLines& config,
                       const stats::AgeStats* counts, BulletinSteps& steps)>;

// The stages of one pass: each told to the watchers, what each made kept in
// the outcome, and its failure kept as the outcome's when it is the first.
class Sequence final : public BulletinSteps {
 public:
  Sequence(Pass pass, const cli::BoardPlace& place, std::span<Watcher* const> watchers,
           RunOutcome& outcome, system::RunWalks& walks)
      : pass_(pass),
        place_(place),
        watchers_(watchers),
        outcome_(outcome),
        walks_(walks),
        open_to_everyone_(walks) {}

  void run(const TakeBulletins& take) {
    try {
      go(take);
    } catch (const rt::RunError& error) {
      fail(error);  // the run's pass: the first failure ends it
    }
    outcome_.open_to_everyone = open_to_everyone_.found();
    tell([&](Watcher& w) { w.ended(outcome_); });
  }

  void begins(const bulletin::Bulletin& bulletin) override { begin(bulletin.stage, bulletin.name); }
  bool step(const bulletin::Bulletin& bulletin, const std::function<void()>& body) override {
    return !failure_of(bulletin.stage, body);
  }
  void made(const bulletin::Bulletin& bulletin, system::Placed placed) override {
    outcome_.bulletins_made.push_back(bulletin.name);
    if (placed == system::Placed::kCreated) outcome_.bulletins_created.push_back(bulletin.name);
    tell([&](Watcher& w) { w.bulletin_made(bulletin); });
  }

 private:
  template <typename Event>
  void tell(const Event& event) {
    for (Watcher* watcher : watchers_) event(*watcher);
  }

  void begin(Stage stage, std::string_view file) {
    tell([&](Watcher& w) { w.stage_begins(stage, file); });
  }

  // Runs body in its stage. A failure leaves the run's pass; --check's tells
  // it and returns it.
  template <typename Body>
  std::optional<rt::RunError> failure_of(Stage stage, Body&& body) {
    if (pass_ == Pass::kRun) {
      rt::in_stage(stage, body);
      return std::nullopt;
    }
    try {
      rt::in_stage(stage, body);
      return std::nullopt;
    } catch (const rt::RunError& error) {
      fail(error);
      return error;
    }
  }

  void fail(const rt::RunError& error) {
    if (!outcome_.failure) outcome_.failure = error;
    tell([&](Watcher& w) { w.failed(error); });
  }

  void go(const TakeBulletins& take);
  void tell_survey(const stats::DateSurvey& survey, const std::string& users_file,
                   const std::optional<rt::RunError>& scan_failure);

  const Pass pass_;
  const cli::BoardPlace& place_;
  const std::span<Watcher* const> watchers_;
  RunOutcome& outcome_;
  system::RunWalks& walks_;
  const system::OpenToEveryoneWatch open_to_everyone_;
};

// Each stage's body does the stage's work alone; what it made is kept in
// the outcome and told once the stage is through.
void Sequence::go(const TakeBulletins& take) {
  // Before any file is read: root's run on another user's board is that user's.
  begin(Stage::kBoardUser, "");
  std::optional<system::EnteredBoard> board;
  if (failure_of(Stage::kBoardUser,
                 [&] { board = system::enter_board(place_, stats::kConfigName, walks_); })) {
    // What follows would be read as the wrong user.
    tell([&](Watcher& w) { w.stage_not_reached(Stage::kConfig, stats::kConfigName); });
    return;
  }
  const system::BoardUser& user = outcome_.board_user.emplace(std::move(board->user));
  tell([&](Watcher& w) { w.board_user_taken(user); });

  begin(Stage::kConfig, stats::kConfigName);
  stats::LoadedConfig loaded;
  if (failure_of(Stage::kConfig, [&] {
        loaded =
            stats::load_config(walks_, std::move(board->config),
                               [&](int number, const std::string& text, stats::LineEnd end) {
                                 outcome_.config_lines_read.push_back(text);
                                 tell([&](Watcher& w) { w.config_line_read(number, text, end); });
                               });
      })) {
    return;
  }
  const stats::ConfigLines& config = loaded.lines;
  const ConfiguredFiles& files = outcome_.files.emplace(
      ConfiguredFiles{loaded.host_path, stats::users_file_name(config.users_path),
                      bulletin::bulletins_of(config.bulletin_base)});
  tell([&](Watcher& w) { w.config_read(config, files); });

  begin(Stage::kScan, files.users_file);
  stats::UserScan scan;
  stats::DateSurvey survey;
  const std::optional<rt::RunError> scan_failure = failure_of(Stage::kScan, [&] {
    scan = stats::scan_users(walks_, files.users_file, pass_ == Pass::kCheck ? &survey : nullptr);
  });
  if (!scan_failure) tell([&](Watcher& w) { w.users_counted(scan); });
  if (survey.file_length) tell_survey(survey, files.users_file, scan_failure);
  const bool counted = !scan_failure && [&] {
    begin(Stage::kShares, "");
    return !failure_of(Stage::kShares,
                       [&] { stats::compute_shares(scan.counts, config.bbs_name); });
  }();
  if (counted) outcome_.counts = scan.counts;

  take(files.bulletins, config, outcome_.counts ? &*outcome_.counts : nullptr, *this);
}

// The survey is told where the user file was read through: the scan counted
// every record or stopped at a date. A read that failed past such a date cut
// the survey short: that is a failure of its own, which the scan's does not
// tell.
void Sequence::tell_survey(const stats::DateSurvey& survey, const std::string& users_file,
                           const std::optional<rt::RunError>& scan_failure) {
  if (scan_failure && scan_failure->place().operation != rt::Operation::kDatePiece) return;
  if (survey.cut_short) {
    failure_of(Stage::kScan, [&] {
      rt::about_file(users_file, [&] { std::rethrow_exception(survey.cut_short); });
    });
    return;
  }
  tell([&](Watcher& w) { w.dates_surveyed(survey); });
}

}  // namespace

void ReplacingSink::take(const bulletin::Bulletins& bulletins, const stats::ConfigLines& config,
                         const stats::AgeStats& counts, BulletinSteps& steps) {
  const bulletin::Bulletin& ansi = bulletins[0];
  const bulletin::Bulletin& plain = bulletins[1];
  steps.begins(ansi);
  const system::Placed plain_placed =
      bulletin::write_bulletins(walks_, config, counts, bulletins, [&](system::Placed ansi_placed) {
        steps.made(ansi, ansi_placed);
        steps.begins(plain);
      });
  steps.made(plain, plain_placed);
}

void run_stages(const cli::BoardPlace& place, std::span<Watcher* const> watchers,
                ReplacingSink& sink, RunOutcome& outcome, system::RunWalks& walks) {
  Sequence sequence(Pass::kRun, place, watchers, outcome, walks);
  // The run's pass reaches the bulletins only with its users counted.
  sequence.run([&](const bulletin::Bulletins& bulletins, const stats::ConfigLines& config,
                   const stats::AgeStats* counts, BulletinSteps& steps) {
    if (counts != nullptr) sink.take(bulletins, config, *counts, steps);
  });
}

void run_stages(const cli::BoardPlace& place, std::span<Watcher* const> watchers, ProbingSink& sink,
                RunOutcome& outcome, system::RunWalks& walks) {
  Sequence sequence(Pass::kCheck, place, watchers, outcome, walks);
  sequence.run([&](const bulletin::Bulletins& bulletins, const stats::ConfigLines& config,
                   const stats::AgeStats* counts,
                   BulletinSteps& steps) { sink.probe(bulletins, config, counts, steps); });
}

}  // namespace quilmb::run
