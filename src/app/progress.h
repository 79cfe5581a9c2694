// The banner and the three-row progress display: a red bullet marks the
// stage that is running, white bullets the others.
#pragma once

#include <string>
#include <string_view>

#include "bulletin/writer.h"
#include "rt/console.h"
#include "run/watcher.h"

namespace quilmb::app {

enum class ProgressState {
  kReadingUsers = 1,  // user scan and shares
  kAnsiBulletin = 2,
  kPlainBulletin = 3,
};

void draw_banner(rt::Console& console);

// Redraws all three rows, bullet and text, for the state: "Generating"
// each of the bulletins.
void draw_progress(rt::Console& console, ProgressState state, const bulletin::Bulletins& bulletins);

// Turns the last bullet white once the plain bulletin is written.
void draw_finished(rt::Console& console);

// The run's watcher on the console: the banner before anything is read, the
// bullets as the scan and each bulletin begin, the last one white at a good
// end. A failure draws nothing: the report follows. The bulletins' rows are
// those the configuration told.
class ProgressDisplay final : public run::Watcher {
 public:
  explicit ProgressDisplay(rt::Console& console) : console_(console) {}

  void stage_begins(rt::Stage stage, std::string_view file) override;
  void config_read(const stats::ConfigLines& /*config*/,
                   const run::ConfiguredFiles& files) override {
    bulletins_ = files.bulletins;
  }
  void ended(const run::RunOutcome& outcome) override;

 private:
  rt::Console& console_;
  bulletin::Bulletins bulletins_;
};

}  // namespace quilmb::app
