// What the run's stages tell as they go, to each of its watchers: the
// progress display of a run, the report of --check. A watcher only looks:
// what it is told is the same whoever watches.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/error.h"
#include "stats/age_stats.h"
#include "stats/config.h"
#include "stats/config_lines.h"
#include "stats/date_survey.h"
#include "system/identity.h"
#include "system/open_to_everyone.h"
#include "system/replacement.h"

namespace quilmb::stats {

// How the stages ended.
struct RunOutcome {
  std::optional<AgeStats> counts;       // the users counted and shared out, once they are
  std::string users_file;               // the user file's name, once the configuration is read
  std::vector<std::string> bulletins;   // the bulletins made, in the order they were
  std::optional<rt::RunError> failure;  // the first failure, which ends the run
  // What everyone may write of what a run that is not root's read and wrote in.
  std::vector<system::OpenToEveryone> open_to_everyone;
};

class RunWatcher {
 public:
  virtual ~RunWatcher() = default;

  // A stage begins, about file (the configuration, the user file, a
  // bulletin; empty for the others).
  virtual void stage_begins(rt::Stage /*stage*/, std::string_view /*file*/) {}
  virtual void board_user_taken(const system::BoardUser& /*user*/) {}
  // Each line of QUILMB.CFG as it is read, then the whole configuration.
  virtual void config_line_read(int /*number*/, const std::string& /*text*/, LineEnd /*end*/) {}
  virtual void config_read(const ConfigLines& /*config*/) {}
  // The user file is read: the counts by class, before the shares.
  virtual void users_counted(const AgeStats& /*counts*/) {}
  // --check's survey of the dates, from the same read, told even when a
  // date stopped the scan.
  virtual void dates_surveyed(const DateSurvey& /*survey*/) {}
  // A bulletin is in place, a new one or over the old one.
  virtual void bulletin_made(rt::Stage /*stage*/, std::string_view /*name*/,
                             system::Placed /*placed*/) {}
  // A stage failed: the run ends with its first failure; --check goes on
  // to what it can still look at.
  virtual void failed(const rt::RunError& /*error*/) {}
  // The stages are over. Memory running out ends them without this: it
  // leaves the stages as std::bad_alloc.
  virtual void ended(const RunOutcome& /*outcome*/) {}
};

}  // namespace quilmb::stats
