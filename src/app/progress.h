// The banner and the three-row progress display: a red bullet marks the
// stage that is running, white bullets the others.
#pragma once

#include <string>
#include <string_view>

#include "rt/console.h"
#include "stats/run_watcher.h"

namespace quilmb::app {

enum class ProgressState {
  kReadingUsers = 1,  // user scan and shares
  kAnsiBulletin = 2,
  kPlainBulletin = 3,
};

void draw_banner(rt::Console& console);

// Redraws all three rows, bullet and text, for the state.
void draw_progress(rt::Console& console, ProgressState state, std::string_view bulletin_base);

// Turns the last bullet white once the plain bulletin is written.
void draw_finished(rt::Console& console);

// The run's watcher on the console: the banner before anything is read, the
// bullets as the scan and each bulletin begin, the last one white at a good
// end. A failure draws nothing: the report follows.
class ProgressDisplay final : public stats::RunWatcher {
 public:
  explicit ProgressDisplay(rt::Console& console) : console_(console) {}

  void stage_begins(rt::Stage stage, std::string_view file) override;
  void config_read(const stats::ConfigLines& config) override {
    bulletin_base_ = config.bulletin_base;
  }
  void ended(const stats::RunOutcome& outcome) override;

 private:
  rt::Console& console_;
  std::string bulletin_base_;
};

}  // namespace quilmb::app
