/*
 * Takes a run through its stages in a fixed order, each fed by the one before: the configuration
 * names the user file and both bulletins, and the counts go on to the sink. run_stages makes one
 * Sequence, calls go and then end. The passes part in stage_step, where a RunError leaves for
 * run_stages in kRun but is told and turned into false in kCheck. The sink calls back into the
 * same Sequence through BulletinSteps, so the bulletins share its outcome and its watchers.
 */
#include "bulletin/stages.h"

#include <optional>
#include <utility>

#include "bulletin/writer.h"
#include "stats/stages.h"
#include "system/identity.h"

namespace quilmb::bulletin {

namespace {

using rt::Stage;

// The stages of one pass: each told to the watchers, and its failure kept
// as the outcome's when it is the first.
class Sequence final : public BulletinSteps {
 public:
  // Only references and a span are kept, so place, watchers and walks must outlive the Sequence;
  // run_stages holds it as a local.
  Sequence(Pass pass, const cli::BoardPlace& place, std::span<stats::RunWatcher* const> watchers,
           system::RunWalks& walks)
      : pass_(pass), place_(place), watchers_(watchers), walks_(walks) {}

  template <typename Event>
  void tell(const Event& event) {
    for (stats::RunWatcher* watcher : watchers_) event(*watcher);
  }

  // Told outside stage_step, so the watchers hear of a stage before anything in it can fail.
  void begin(Stage stage, std::string_view file) {
    tell([&](stats::RunWatcher& w) { w.stage_begins(stage, file); });
  }

  // Runs body in its stage. A failure leaves the run's pass; --check's tells
  // it and returns false.
  template <typename Body>
  bool stage_step(Stage stage, Body&& body) {
    // Nothing is told here: the error reaches the catch in run_stages, which calls fail. Telling
    // it here as well would give the watchers the failure twice.
    if (pass_ == Pass::kRun) {
      rt::in_stage(stage, body);
      return true;
    }
    try {
      rt::in_stage(stage, body);
      return true;
    } catch (const rt::RunError& error) {
      fail(error);
      return false;
    }
  }

  void fail(const rt::RunError& error) {
    // In kCheck several stages may fail: each failure is told, but the outcome keeps the first.
    if (!outcome_.failure) outcome_.failure = error;
    tell([&](stats::RunWatcher& w) { w.failed(error); });
  }

  void begins(const Bulletin& bulletin) override { begin(bulletin.stage, bulletin.name); }
  bool step(const Bulletin& bulletin, const std::function<void()>& body) override {
    return stage_step(bulletin.stage, body);
  }
  void made(const Bulletin& bulletin) override {
    // Recorded as soon as it is in place, so a later failure of the plain bulletin still leaves
    // the ANSI one listed.
    outcome_.bulletins.push_back(bulletin.name);
    tell([&](stats::RunWatcher& w) { w.bulletin_made(bulletin.stage, bulletin.name); });
  }

  void go(BulletinSink& sink);

  stats::RunOutcome end() {
    tell([&](stats::RunWatcher& w) { w.ended(outcome_); });
    return outcome_;
  }

 private:
  const Pass pass_;
  const cli::BoardPlace& place_;
  const std::span<stats::RunWatcher* const> watchers_;
  system::RunWalks& walks_;
  stats::RunOutcome outcome_;
};

void Sequence::go(BulletinSink& sink) {
  // Before any file is read: root's run on another user's board is that user's.
  begin(Stage::kRun, "");
  // Carries the file found while entering the board over to the config stage, which takes it by
  // move.
  std::optional<system::FoundFile> found_config;  // the configuration judged, if it was
  if (!stage_step(Stage::kRun, [&] {
        system::EnteredBoard board = system::enter_board(place_, stats::kConfigName, walks_);
        found_config = std::move(board.config);
        tell([&](stats::RunWatcher& w) { w.board_user_taken(board.user); });
      })) {
    return;  // what follows would be read as the wrong user
  }

  begin(Stage::kConfig, stats::kConfigName);
  stats::ConfigLines config;
  if (!stage_step(Stage::kConfig, [&] {
        config = stats::config_stage(
            walks_, std::move(found_config), [&](int number, const std::string& text, stats::LineEnd end) {
              tell([&](stats::RunWatcher& w) { w.config_line_read(number, text, end); });
            });
        // Set before the scan begins, as the scan's stage is told with this name.
        outcome_.users_file = stats::users_file_name(config.users_path);
        tell([&](stats::RunWatcher& w) { w.config_read(config); });
      })) {
    // Without a configuration there is no name for the user file or the bulletins, so even kCheck
    // stops here.
    return;
  }
  // The order is a contract: ReplacingSink takes index 0 as the ANSI bulletin and 1 as the plain
  // one. The array lives only until go returns.
  const Bulletin bulletins[] = {
      {Stage::kAnsiBulletin, ansi_bulletin_name(config.bulletin_base), ansi_colours()},
      {Stage::kPlainBulletin, plain_bulletin_name(config.bulletin_base), {}},
  };

  begin(Stage::kScan, outcome_.users_file);
  stats::AgeStats counts;
  stats::DateSurvey survey;
  const bool scanned = stage_step(Stage::kScan, [&] {
    counts = stats::scan_stage(walks_, config, pass_ == Pass::kCheck ? &survey : nullptr);
    tell([&](stats::RunWatcher& w) { w.users_counted(counts); });
  });
  // Does not ask for scanned: a scan that failed after the file's length was known still has its
  // survey told.
  if (pass_ == Pass::kCheck && survey.file_length) {
    tell([&](stats::RunWatcher& w) { w.dates_surveyed(survey); });
  }
  // The && keeps the shares stage from even beginning after a failed scan.
  const bool counted = scanned && [&] {
    begin(Stage::kShares, "");
    return stage_step(Stage::kShares, [&] { stats::shares_stage(counts, config); });
  }();
  if (counted) outcome_.counts = counts;

  // counts is null only in kCheck; in kRun a failed scan or shares has already left go by its
  // exception.
  sink.take(bulletins, config, counted ? &counts : nullptr, *this);
}

}  // namespace

// Dereferences counts unchecked, so this sink belongs to the run's pass. It never calls
// steps.step: a failure leaves as an exception.
void ReplacingSink::take(std::span<const Bulletin> bulletins, const stats::ConfigLines& config,
                         const stats::AgeStats* counts, BulletinSteps& steps) {
  const Bulletin& ansi = bulletins[0];
  const Bulletin& plain = bulletins[1];
  steps.begins(ansi);
  // The callback marks the change of stage from within the write: the ANSI bulletin is told as
  // made before the plain one's stage begins.
  write_bulletins(walks_, config, *counts, ansi.colours, [&] {
    steps.made(ansi);
    steps.begins(plain);
  });
  steps.made(plain);
}

stats::RunOutcome run_stages(Pass pass, const cli::BoardPlace& place,
                             std::span<stats::RunWatcher* const> watchers, BulletinSink& sink,
                             system::RunWalks& walks) {
  Sequence sequence(pass, place, watchers, walks);
  try {
    sequence.go(sink);
  } catch (const rt::RunError& error) {
    sequence.fail(error);  // the run's pass: the first failure ends it
  }
  // Reached after a RunError too, so ended is told either way; any other exception passes by
  // without it.
  return sequence.end();
}

}  // namespace quilmb::bulletin
