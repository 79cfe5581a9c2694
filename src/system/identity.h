// Root's run on a board of another user's is that user's run, as cron runs
// a user's crontab: whoever owns the board directory, or writes its
// configuration, decides what the run reads and writes, so the run may read
// and write only what that user could.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quilmb::system {

// Whom the run became.
struct BoardUser {
  bool became = false;  // false: the run stays as it started
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  std::string name;        // the user's login name; empty when the system has none for the user
  std::string decided_by;  // "." for the board directory, else the configuration's entry
};

// When the run's effective user is root and the current directory (the
// board's) belongs to another user, or it is root's and the entry
// config_name in it (matched as the walk matches a DOS name; a link's own
// owner counts) is another user's, the run becomes that user for good: the
// user's groups from the system's user database, or, for a user it does
// not know, the group of the directory or entry alone (never root's); then
// that group and that user, real, effective and saved, and root can be
// regained no more.
// Any failure is Path/File access error with the system's words, before
// anything is read. On Windows a run stays as it started.
BoardUser become_board_user(std::string_view config_name);

}  // namespace quilmb::system
