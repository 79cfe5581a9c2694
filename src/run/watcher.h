// What the run's stages tell as they go, to each of its watchers: the
// progress display of a run, the account of --check. A watcher is told,
// never asked: it opens nothing, walks nothing and throws nothing, and
// changes nothing the run does; what it is told is the same whoever
// watches, the very objects the stages made.
#pragma once

#include <string>
#include <string_view>

#include "bulletin/writer.h"
#include "rt/error.h"
#include "run/outcome.h"
#include "stats/age_stats.h"
#include "stats/config.h"
#include "stats/config_lines.h"
#include "stats/date_survey.h"
#include "stats/scan.h"
#include "system/identity.h"

namespace quilmb::run {

class Watcher {
 public:
  virtual ~Watcher() = default;

  // A stage begins, about file (the configuration, the user file, a
  // bulletin; empty for the others).
  virtual void stage_begins(rt::Stage /*stage*/, std::string_view /*file*/) {}
  // --check's pass stops short of a stage it cannot look at: the run would
  // not reach it.
  virtual void stage_not_reached(rt::Stage /*stage*/, std::string_view /*file*/) {}
  virtual void board_user_taken(const system::BoardUser& /*user*/) {}
  // Each line of QUILMB.CFG as it is read, then the whole configuration
  // and the files it leads to.
  virtual void config_line_read(int /*number*/, const std::string& /*text*/,
                                stats::LineEnd /*end*/) {}
  virtual void config_read(const stats::ConfigLines& /*config*/, const ConfiguredFiles& /*files*/) {
  }
  // The user file is read: the counts by class, before the shares, and the
  // path of the file the scan opened.
  virtual void users_counted(const stats::UserScan& /*scan*/) {}
  // --check's survey of the dates, from the same read, told when the file
  // was read through, even when a date stopped the scan.
  virtual void dates_surveyed(const stats::DateSurvey& /*survey*/) {}
  // A bulletin is in place.
  virtual void bulletin_made(const bulletin::Bulletin& /*bulletin*/) {}
  // A stage failed: the run ends with its first failure; --check goes on
  // to what it can still look at.
  virtual void failed(const rt::RunError& /*error*/) {}
  // The stages are over. Memory running out ends them without this: it
  // leaves the stages as std::bad_alloc.
  virtual void ended(const RunOutcome& /*outcome*/) {}
};

}  // namespace quilmb::run
