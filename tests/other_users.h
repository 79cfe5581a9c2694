// Runs where other users own the board or run the program: root's run on a
// board of nobody's (65534), who plays the board's user and the attacker,
// and runs as nobody through setpriv. Giving files away needs root.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "board.h"
#include "rt/scratch_directory_testing.h"

namespace quilmb::testing {

inline constexpr uid_t kNobody = 65534;

bool setpriv_found();

// The prefix that runs a command as user and group `id`, without other groups.
std::vector<std::string> as_user(uid_t id);

// Gives the board directory and every entry below it, links themselves
// included, to user and group.
void give_away(const Board& board, uid_t user, gid_t group);
inline void give_to_nobody(const Board& board) { give_away(board, kNobody, kNobody); }

// The owner of an entry itself (a link's own).
uid_t owner_of(const std::string& path);
gid_t group_of(const std::string& path);

// A user of this system's user database, made for a test and removed with
// it: a name of its own, with a group of its own of the same id that no
// other user has (a user private group, as Debian makes them). The files
// are changed under the system's lock of the user database, so that tests
// that run at once each take ids of their own.
class TestUser {
 public:
  TestUser();
  ~TestUser();
  TestUser(const TestUser&) = delete;
  TestUser& operator=(const TestUser&) = delete;
  uid_t id() const { return id_; }
  const std::string& name() const { return name_; }

 private:
  uid_t id_ = 0;
  std::string name_;
};

// A group of the user database made for a test, with members, removed
// with it.
class TestGroup {
 public:
  explicit TestGroup(const std::vector<std::string>& members);
  ~TestGroup();
  TestGroup(const TestGroup&) = delete;
  TestGroup& operator=(const TestGroup&) = delete;
  gid_t id() const { return id_; }
  const std::string& name() const { return name_; }

 private:
  gid_t id_ = 0;
  std::string name_;
};

// A line of a file of the user database (/etc/group, /etc/gshadow) added
// for a test, under the database's lock, and removed with it: a second
// group entry on a gid, a group's password.
class DatabaseLine {
 public:
  DatabaseLine(std::string path, std::string line);
  ~DatabaseLine();
  DatabaseLine(const DatabaseLine&) = delete;
  DatabaseLine& operator=(const DatabaseLine&) = delete;

 private:
  std::string path_;
  std::string line_;
};

// Gives the board directory and every entry below it to the user and
// the user's own group.
inline void give_to(const Board& board, const TestUser& user) {
  give_away(board, user.id(), user.id());
}

// A copy of the program under test where any user may run it, wherever the
// build is; the words in front of it (an emulator) stay as they are.
class ProgramCopy {
 public:
  ProgramCopy();
  const std::vector<std::string>& command() const { return command_; }

 private:
  const rt::ScratchDirectory dir_{"bin"};
  std::vector<std::string> command_;
};

}  // namespace quilmb::testing
