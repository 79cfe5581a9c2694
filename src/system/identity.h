// Root's run on a board of another user's is that user's run, as cron runs
// a user's crontab; and it stays root only where nobody but root may write
// what it reads. The board's directory and its configuration are opened
// once, the decision (board_decision.h) is taken on what was opened, and
// the configuration read is that very file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "system/read_file.h"
#include "system/run_walks.h"

namespace quilmb::system {

// Whom the run became.
struct BoardUser {
  bool became = false;  // false: the run stays as it started
  // false where root's run decided nothing: the board has no configuration
  // to decide on, and the run is nobody's yet.
  bool decided = true;
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  std::string name;        // the user's login name
  std::string decided_by;  // "." for the board directory, else the configuration's entry
  bool named = false;      // named by --user for root's board that trusts a group
};

struct EnteredBoard {
  BoardUser user;
  // The configuration found and judged, to be read as it is; none where
  // the run judges nothing and finds it when it reads it.
  std::optional<FoundFile> config;
};

// Whether this run is one that may become the board's user once it has
// decided on the board: root's on Linux. A user's own run, and every run on
// Windows, stays as it started.
bool may_become_board_user();

// Enters the board's directory, place.directory (a host path) or the
// current one, and makes it the run's current directory. A run that is
// not root's stops there. Root's run opens the directory, the way to it
// and config_name in it once, and decides on them: it stays root, becomes
// the board's user for good (the user's groups, group and user, real,
// effective and saved, and root regained no more), or is refused with
// Path/File access error before anything is read. Once it is that user it
// reaches the directory and the configuration again by their paths, as
// that user, and requires the very files it judged. The run's walks take
// what follows from it: a run that stays root has every later walk judged
// by the same rule, one that became a user has its refusals name that user
// (safe_walk_linux.h).
// On Windows a run stays as it started.
EnteredBoard enter_board(const cli::BoardPlace& place, std::string_view config_name,
                         RunWalks& walks);

}  // namespace quilmb::system
