// Runs as a user without privileges, where the system's permission checks
// apply: as root the tests switch to nobody (65534) with setpriv and give the
// board to that user; as anyone else they run as they are.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launch.h"
#include "other_users.h"
#include "reliability.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

// Gives every entry back its owner's permissions, so that the board can be
// read whole again.
void allow_everything(const Board& board) {
  chmod(board.dir().c_str(), 0700);
  for (std::size_t seen = 0;;) {
    const std::vector<std::string> names = board.entries();
    for (const std::string& name : names) {
      const std::string path = board.path(name);
      chmod(path.c_str(), std::filesystem::is_directory(path) ? 0700 : 0600);
    }
    if (names.size() == seen) return;  // a directory opened up may show more
    seen = names.size();
  }
}

TEST(Permissions, RefusedAccessReportsAndLosesNothing) {
  const bool root = geteuid() == 0;
  if (root && !setpriv_found()) GTEST_SKIP() << "setpriv (util-linux) is needed to run as nobody";
  const ProgramCopy program;

  const struct Case {
    std::string what;
    std::string users_path;
    std::string bulletin_base;
    std::function<void(const Board&)> refuse;
    int states;  // display states drawn before the failure
    std::string place;
    bool needs_root = false;
  } cases[] = {
      {"unreadable QUILMB.CFG", "", "STATS",
       [](const Board& b) { chmod(b.path("QUILMB.CFG").c_str(), 0200); }, 0, "0101:0000"},
      {"unreadable user file", "", "STATS",
       [](const Board& b) { chmod(b.path("USERS.DAT").c_str(), 0200); }, 1, "0201:0000"},
      {"user file in a directory that cannot be searched", "data/", "STATS",
       [](const Board& b) { chmod(b.path("data").c_str(), 0600); }, 1, "0201:0000"},
      {"read-only bulletin", "", "STATS",
       [](const Board& b) { chmod(b.path("STATS.ANS").c_str(), 0444); }, 2, "0401:0000"},
      {"bulletin of another user", "", "STATS",
       [](const Board& b) { ASSERT_EQ(lchown(b.path("STATS.ANS").c_str(), 0, 0), 0); }, 2,
       "0401:0000", true},
      {"bulletin directory without write permission", "", "out/STATS",
       [](const Board& b) { chmod(b.path("out").c_str(), 0555); }, 2, "0401:0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && !root) continue;
    BoardSetup setup;
    setup.users_path = c.users_path;
    setup.bulletin_base = c.bulletin_base;
    Board board;
    set_up(board, setup);
    if (root) give_to_nobody(board);
    const Snapshot before = snapshot(board);
    c.refuse(board);

    Launch launch(board.dir());
    launch.command = program.command();
    if (root) launch.prefix = as_user(kNobody);
    const Board::Result result = run(launch);
    EXPECT_EQ(result.exit_code, 75);
    const Board::Result shown = [&] {
      Board normal;
      set_up(normal, setup);
      return run(Launch(normal.dir()));
    }();
    EXPECT_EQ(result.output,
              display_part(shown.output, c.states) + report("Path/File access error", c.place));
    allow_everything(board);
    EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
  }
}

// A bulletin or bulletin directory the run's user may not write: the line
// names its owner and gives it to the run's user, or, where the run's user
// owns it, gives the owner write permission.
TEST(Permissions, AWriteRefusalSaysWhoseItIsAndTheCommandThatFixesIt) {
  const bool root = geteuid() == 0;
  if (root && !setpriv_found()) GTEST_SKIP() << "setpriv (util-linux) is needed to run as nobody";
  const ProgramCopy program;
  const passwd* entry = getpwuid(root ? kNobody : geteuid());
  ASSERT_NE(entry, nullptr);
  const std::string user = entry->pw_name;
  const struct Case {
    std::string what;
    std::function<void(const Board&)> refuse;
    std::string line;
    bool needs_root = false;
  } cases[] = {
      {"the board's directory root's, mode 0755",
       [](const Board& b) {
         ASSERT_EQ(lchown(b.dir().c_str(), 0, 0), 0);
         chmod(b.dir().c_str(), 0755);
       },
       "STATS.ANS: cannot replace: Permission denied; " + user +
           " cannot write . (root's, mode 0755): chown " + user + " .",
       true},
      {"a bulletin root's, mode 0644",
       [](const Board& b) {
         ASSERT_EQ(lchown(b.path("STATS.ANS").c_str(), 0, 0), 0);
         chmod(b.path("STATS.ANS").c_str(), 0644);
       },
       "STATS.ANS: cannot replace: Permission denied; " + user +
           " cannot write STATS.ANS (root's, mode 0644): chown " + user + " STATS.ANS",
       true},
      {"the board's directory the user's own, mode 0555",
       [](const Board& b) { chmod(b.dir().c_str(), 0555); },
       "STATS.ANS: cannot replace: Permission denied; . is " + user +
           "'s own, mode 0555, without write permission for its owner: chmod u+w ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && !root) continue;
    Board board;
    set_up(board);
    if (root) give_to_nobody(board);
    c.refuse(board);
    Launch launch(board.dir());
    launch.command = program.command();
    launch.command.push_back("-q");
    if (root) launch.prefix = as_user(kNobody);
    const CaughtRun caught = run_with_error_to_file(launch);
    allow_everything(board);
    EXPECT_EQ(caught.result.exit_code, 75);
    EXPECT_EQ(caught.error, "quilmb: " + c.line + "\n");
  }
  if (!root) GTEST_SKIP() << "only root can give the board to another user: ran the own case alone";
}

// A user the database has no entry for is named by number, so that the
// chown the line suggests takes it.
TEST(Permissions, AUserTheDatabaseLacksIsNamedByNumberInTheCommand) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run as a user the database lacks";
  if (!setpriv_found()) GTEST_SKIP() << "setpriv (util-linux) is needed to run as another user";
  const ProgramCopy program;
  // Far from the ids TestUser gives (61000 on) while other tests run, and
  // from every range Debian and systemd hand out.
  uid_t id = 2000000000;
  while (getpwuid(id) != nullptr) ++id;
  const std::string number = std::to_string(id);
  Board board;
  set_up(board);
  give_away(board, id, id);
  ASSERT_EQ(lchown(board.dir().c_str(), 0, 0), 0);
  chmod(board.dir().c_str(), 0755);
  Launch launch(board.dir());
  launch.command = program.command();
  launch.command.push_back("-q");
  launch.prefix = as_user(id);
  const CaughtRun caught = run_with_error_to_file(launch);
  allow_everything(board);
  EXPECT_EQ(caught.result.exit_code, 75);
  EXPECT_EQ(caught.error, "quilmb: STATS.ANS: cannot replace: Permission denied; user " + number +
                              " cannot write . (root's, mode 0755): chown " + number + " .\n");
}

}  // namespace
}  // namespace quilmb::testing
