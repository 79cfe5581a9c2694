// What quilmb's command line asks for. Its modes are --check, --help (-h)
// and --version (-V); -C (--directory), --trust-group and --user say where
// the board is and whom root's run may trust there; --log and --quiet (-q)
// shape what the run shows and keeps. An option it does not know is a typo,
// and so is an argument that is no option (a word left over, a node number a
// board's event passes): nothing is read or written.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/command_line.h"

namespace quilmb::cli {

enum class Mode { kRun, kVersion, kHelp, kCheck, kMisused };

// The options, for the usage and the manual to agree with.
std::span<const OptionRule> quilmb_options();

// Where the board is, and whom root's run on it may trust; each given once
// at most counts as the last one given.
struct BoardPlace {
  std::string directory;    // -C: a host path; empty for the current directory (no -C)
  std::string trust_group;  // --trust-group: a group that may write the board
  std::string user;         // --user: the user the board must be of
};

struct Request {
  Mode mode = Mode::kRun;
  std::string complaint;  // for kMisused: the lines for standard error
  BoardPlace board;
  bool quiet = false;  // -q: nothing on standard output but a failure's report line
  std::string log;     // --log's file (the last one given); empty for none
};

// From the arguments (program name excluded): an option quilmb does not know
// anywhere makes it kMisused, and so does an empty -C or --log; else the
// first of --check, --help and --version decides, and kRun when none is
// there. An operand makes a run or --check kMisused; --help and --version
// answer beside one, as GNU programs do.
Request request_of(std::span<const char* const> arguments);

// "quilmb VERSION", the copyright and the licence line.
std::string version_text(std::string_view version);

// The usage: what a run does, where, the options, the environment and the
// exit status.
std::string help_text();

// The platform's parts of the usage: the environment it reads (empty when
// none) and where the documentation is.
std::string_view environment_help();
std::string_view documentation_help();

}  // namespace quilmb::cli
