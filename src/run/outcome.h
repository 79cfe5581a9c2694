// How a run's stages ended: the one record the caller owns and the sequence
// fills as it goes, so that what was done survives memory running out. The
// log's line, the journal's, the report and the exit status are all taken
// from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bulletin/writer.h"
#include "rt/error.h"
#include "stats/age_stats.h"
#include "system/identity.h"
#include "system/open_to_everyone.h"

namespace quilmb::run {

// The files QUILMB.CFG leads to, each named once, where it is read.
struct ConfiguredFiles {
  std::string config_path;  // the host's path of the QUILMB.CFG read
  std::string users_file;   // the user file's DOS name, from line 3
  bulletin::Bulletins bulletins;
};

struct RunOutcome {
  // Whom the run is, once the board's user is taken: from there on it stays so.
  std::optional<system::BoardUser> board_user;
  std::vector<std::string> config_lines_read;  // QUILMB.CFG's, each as soon as it is read
  std::optional<ConfiguredFiles> files;     // once the configuration is read
  std::optional<stats::AgeStats> counts;    // once the users are counted and shared out
  std::vector<std::string> bulletins_made;  // the bulletins in place, in the order they were
  // Those of bulletins_made that are new: no file of the name was there.
  std::vector<std::string> bulletins_created;
  // What everyone may write of what a run that is not root's read and
  // wrote in, as the stages' walks found it.
  std::vector<system::OpenToEveryone> open_to_everyone;
  std::optional<rt::RunError> failure;      // the first failure, which ends the run

  // Memory ran out: the run ends with Out of string space, whatever it met
  // before.
  void ran_out_of_memory() { failure = rt::RunError(rt::kOutOfStringSpace); }
};

// The exit status: the failure's error number, 0 for none.
int exit_status(const RunOutcome& outcome);

// Whom root's run became; empty when it became nobody, or not yet.
std::string became_user(const RunOutcome& outcome);

// The DOS names of the files the run reads and writes, as far as it came to
// know them, which the log may never be: QUILMB.CFG once the run is whom it
// stays, then the user file once line 3 is read and the bulletins once
// line 4 is, whatever fails after. Lines ended by LF alone, which QUILMB.CFG
// reads as one, count as the lines they were meant to be too, so that a log
// named as the user file such a line holds is still refused.
std::vector<std::string> files_named(const RunOutcome& outcome);

}  // namespace quilmb::run
