// Root's run decides whom it runs as on the files it opened, by who may
// write them, and reads the very configuration it decided on: boards of
// root's, of a user made for the test (the board's user, U) and of another
// (V, the third user), with groups, modes and ACLs; the decision and the read
// tied together, with the run stopped in between while the test swaps the
// file; and U's reach once the run is U's. --check says what the run does.
// Root is needed to give files away and to add users.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "launch.h"
#include "other_users.h"
#include "reliability.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void own(const Board& board, const std::string& name, uid_t user, gid_t group) {
  ASSERT_EQ(lchown(board.path(name).c_str(), user, group), 0) << name;
}

TEST(RootDecision, WhoMayWriteDecidesWhomTheRunBecomes) {
  if (geteuid() != 0) GTEST_SKIP() << "giving boards away and adding users needs root";
  if (program_is_windows()) GTEST_SKIP() << "the identity of a run is a POSIX one";
  const TestUser u;
  const TestUser v;
  const TestGroup shared({u.name(), v.name()});
  const uid_t uid = u.id();
  const std::string board_too_open = "root's run stays root only where root alone may write";
  const struct Case {
    std::string what;
    std::function<void(const Board&)> make;
    std::vector<std::string> options;
    int exit_code;
    uid_t runs_as = 0;        // the bulletins' owner, when the run succeeds
    std::string line = "";    // a part of the line on standard error, on a failure
    std::string advice = "";  // how that line ends
  } cases[] = {
      {"root's alone", [](const Board&) {}, {}, 0, 0},
      {"U's", [&](const Board& b) { give_to(b, u); }, {}, 0, uid},
      {"U's, its own group may write",
       [&](const Board& b) {
         give_to(b, u);
         chmod(b.dir().c_str(), 0775);
         chmod(b.path("QUILMB.CFG").c_str(), 0664);
       },
       {},
       0,
       uid},
      {"U's, -C naming it, --user=U",
       [&](const Board& b) { give_to(b, u); },
       {"--user=" + u.name()},
       0,
       uid},
      {"U's, --user=V",
       [&](const Board& b) { give_to(b, u); },
       {"--user=" + v.name()},
       75,
       0,
       "the board directory is " + u.name() + "'s, not " + v.name() + "'s"},
      {"root's QUILMB.CFG that U and V's group may write",
       [&](const Board& b) {
         own(b, "QUILMB.CFG", 0, shared.id());
         chmod(b.path("QUILMB.CFG").c_str(), 0664);
       },
       {},
       75,
       0,
       shared.name() + " (" + u.name() + ", " + v.name() + ") may write QUILMB.CFG"},
      {"the same, the group trusted: its members would choose root's bulletin paths",
       [&](const Board& b) {
         own(b, "QUILMB.CFG", 0, shared.id());
         chmod(b.path("QUILMB.CFG").c_str(), 0664);
       },
       {"--trust-group=" + shared.name()},
       75,
       0,
       "a board that trusts a group never runs as root",
       "; name the user it runs as: --user=NAME"},
      {"the same, the group trusted, --user=U",
       [&](const Board& b) {
         own(b, "QUILMB.CFG", 0, shared.id());
         chmod(b.path("QUILMB.CFG").c_str(), 0664);
         own(b, "", 0, shared.id());
         chmod(b.dir().c_str(), 0775);
         for (const char* name : {"USERS.DAT", "STATS.ANS", "STATS.BBS"}) {
           own(b, name, 0, shared.id());
           chmod(b.path(name).c_str(), 0664);
         }
       },
       {"--trust-group=" + shared.name(), "--user=" + u.name()},
       0,
       uid},
      {"a group the database does not have",
       [](const Board&) {},
       {"--trust-group=qmb-none"},
       75,
       0,
       "no group qmb-none in the user database"},
      {"U's board, V's QUILMB.CFG",
       [&](const Board& b) {
         give_to(b, u);
         own(b, "QUILMB.CFG", v.id(), v.id());
       },
       {},
       75,
       0,
       v.name() + " owns QUILMB.CFG; ",
       ": chown " + u.name() + " QUILMB.CFG"},
      {"root's link QUILMB.CFG to U's file",
       [&](const Board& b) {
         std::filesystem::rename(b.path("QUILMB.CFG"), b.path("u.cfg"));
         own(b, "u.cfg", uid, uid);
         std::filesystem::create_symlink("u.cfg", b.path("QUILMB.CFG"));
       },
       {},
       75,
       0,
       u.name() + " owns u.cfg"},
      {"an ACL entry lets V write root's QUILMB.CFG",
       [&](const Board& b) {
         const std::string line = "setfacl -m u:" + v.name() + ":rw " + b.path("QUILMB.CFG");
         ASSERT_EQ(std::system(line.c_str()), 0) << line;
       },
       {},
       75,
       0,
       v.name() + " may write QUILMB.CFG (ACL); " + board_too_open},
      {"a sticky directory everyone may write",
       [](const Board& b) { chmod(b.dir().c_str(), 01777); },
       {},
       75,
       0,
       "everyone may write"},
      {"nobody's",
       [](const Board& b) { give_to_nobody(b); },
       {},
       75,
       0,
       "nobody's files may be anyone's"},
      {"root's, QUILMB.CFG missing",
       [](const Board& b) { std::filesystem::remove(b.path("QUILMB.CFG")); },
       {},
       53},
      {"U's, QUILMB.CFG missing",
       [&](const Board& b) {
         std::filesystem::remove(b.path("QUILMB.CFG"));
         give_to(b, u);
       },
       {},
       53},
      {"root's, its user file one U and V's group may write",
       [&](const Board& b) {
         own(b, "USERS.DAT", 0, shared.id());
         chmod(b.path("USERS.DAT").c_str(), 0664);
       },
       {},
       75,
       0,
       shared.name() + " (" + u.name() + ", " + v.name() + ") may write USERS.DAT; ",
       ": chmod g-w USERS.DAT, or trust the group: --trust-group=" + shared.name()},
      {"root's, the bulletins in V's directory",
       [&](const Board& b) {
         set_up(b, BulletinFolder{"BULL"});
         own(b, "BULL", v.id(), v.id());
       },
       {},
       75,
       0,
       v.name() + " owns BULL; ",
       ": chown root BULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool with_directory : {false, true}) {
      SCOPED_TRACE(with_directory ? "-C DIR" : "in the directory");
      Board board;
      set_up(board);
      chmod(board.dir().c_str(), 0755);
      c.make(board);
      const Snapshot before = snapshot(board);
      Launch launch(with_directory ? "/" : board.dir());
      if (with_directory) launch.command.push_back("-C" + board.dir());
      launch.command.insert(launch.command.end(), c.options.begin(), c.options.end());
      Launch checking = launch;
      checking.command.push_back("--check");

      const CaughtRun checked = run_with_error_to_file(checking);
      EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
      const CaughtRun ran = run_with_error_to_file(launch);
      // A directory service that cannot be listed (sssd, LDAP) makes every
      // group shared, so a board its group may write is refused there.
      if (c.exit_code == 0 && has(ran.error, "the user database cannot say who is in it")) {
        GTEST_SKIP() << "this system's user database cannot be listed in full, so the row \"" << c.what
                     << "\" and the group rows after it cannot be decided here: " << ran.error;
      }
      EXPECT_EQ(ran.result.exit_code, c.exit_code) << ran.result.output << ran.error;
      EXPECT_EQ(checked.result.exit_code, c.exit_code) << checked.result.output;
      if (c.exit_code == 0) {
        for (const char* name : {"STATS.ANS", "STATS.BBS"}) {
          EXPECT_EQ(owner_of(board.path(name)), c.runs_as) << name;
        }
        EXPECT_EQ(has(checked.result.output, "runs as \"" + u.name() + "\""), c.runs_as == uid)
            << checked.result.output;
      } else {
        EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
      }
      if (!c.line.empty()) {
        EXPECT_TRUE(has(ran.error, c.line)) << ran.error;
        EXPECT_TRUE(has(checked.result.output, c.line)) << checked.result.output;
        EXPECT_TRUE(has(ran.error, c.advice + "\n")) << ran.error;
      }
    }
  }
}

// A group that users beyond its listed members may act as is shared: a
// second group entry on the same gid (which a lookup by gid never shows),
// or a password in gshadow that lets whoever knows it join. U's board that
// U's own group may write is then refused, where without them it is U's.
TEST(RootDecision, AGroupOthersMayJoinCountsAsShared) {
  if (geteuid() != 0) GTEST_SKIP() << "giving boards away and adding users needs root";
  if (program_is_windows()) GTEST_SKIP() << "the identity of a run is a POSIX one";
  const TestUser u;
  const TestUser v;
  const std::string id = std::to_string(u.id());
  const struct {
    std::string what;
    std::string file;
    std::string line;
    std::string why;
  } cases[] = {
      {"a second group name on U's gid, with V in it", "/etc/group",
       u.name() + "d:x:" + id + ":" + v.name(), ", and another group entry has its id"},
      {"a password on U's group in gshadow", "/etc/gshadow",
       u.name() + ":$6$Salt$1fXnOakmw0nHyfPp8UyDl0:" + ":",
       ", and its password lets whoever knows it join"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The password's case is the table's last: its skip leaves none untried.
    if (c.file == "/etc/gshadow" && access(c.file.c_str(), F_OK) != 0) {
      GTEST_SKIP() << "this system has no /etc/gshadow to give a group a password in";
    }
    Board board;
    set_up(board);
    give_to(board, u);
    chmod(board.dir().c_str(), 0775);
    chmod(board.path("QUILMB.CFG").c_str(), 0664);
    const CaughtRun alone = run_with_error_to_file(Launch(board.dir()));
    if (has(alone.error, "the user database cannot say who is in it")) {
      GTEST_SKIP() << "this system's user database cannot be listed in full: " << alone.error;
    }
    ASSERT_EQ(alone.result.exit_code, 0) << "U's board, U's group alone: " << alone.error;
    EXPECT_EQ(owner_of(board.path("STATS.BBS")), u.id());
    const Snapshot before = snapshot(board);
    const DatabaseLine added(c.file, c.line);
    const CaughtRun caught = run_with_error_to_file(Launch(board.dir()));
    EXPECT_EQ(caught.result.exit_code, 75) << caught.result.output;
    EXPECT_TRUE(has(caught.error, "group " + u.name() + " may write " + board.dir() + c.why))
        << caught.error;
    EXPECT_TRUE(has(caught.error, "or trust the group: --trust-group=" + u.name() + "\n"))
        << caught.error;
    EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
  }
}

// A board on a file system whose owners this host cannot vouch for: a FUSE
// mount (bindfs showing root's files as U's, as any user's daemon could) or
// a mount made for a user (fstab's user, udisks' uhelper=). Root's run
// needs --user to name the board's user, as on NFS.
struct MountCase {
  std::string name;
  std::vector<std::string> mount;  // the command, before the source and the point
  std::string reason;
  bool fuse;
};

void PrintTo(const MountCase& c, std::ostream* out) { *out << c.name; }

class RootDecisionOnMounts : public ::testing::TestWithParam<MountCase> {};

TEST_P(RootDecisionOnMounts, OwnersOnAUsersMountAreNotTaken) {
  const MountCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "mounting and giving boards away needs root";
  if (program_is_windows()) GTEST_SKIP() << "the identity of a run is a POSIX one";
  if (c.fuse && (access("/dev/fuse", R_OK | W_OK) != 0 || std::system("bindfs --version "
                                                                      ">/dev/null 2>&1") != 0)) {
    GTEST_SKIP() << "a FUSE mount needs /dev/fuse and bindfs (scripts/deps test installs it)";
  }
  const TestUser u;
  Board source, place;
  set_up(source);
  if (!c.fuse) give_to(source, u);
  chmod(place.dir().c_str(), 0755);
  const std::string point = place.path("bbs");
  std::filesystem::create_directory(point);
  std::string command;
  for (const std::string& word : c.mount) command += word + " ";
  if (c.fuse) command += "--force-user=" + u.name() + " --force-group=" + u.name() + " ";
  command += "'" + source.dir() + "' '" + point + "' 2>&1";
  if (std::system(command.c_str()) != 0) {
    GTEST_SKIP() << "this machine refused the mount: " << command;
  }
  struct Unmount {
    std::string point;
    ~Unmount() {
      const std::string command = "umount '" + point + "'";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
  } unmount{point};
  ASSERT_EQ(owner_of(point), u.id());
  const Snapshot before = snapshot(source);
  Launch launch("/");
  launch.command.push_back("-C" + point);
  const CaughtRun refused = run_with_error_to_file(launch);
  EXPECT_EQ(refused.result.exit_code, 75) << refused.result.output;
  EXPECT_TRUE(has(refused.error, c.reason + "; ")) << refused.error;
  EXPECT_TRUE(has(refused.error, "name the board's user: --user=NAME\n")) << refused.error;
  EXPECT_EQ(differences(snapshot(source), before), std::vector<std::string>{});

  launch.command.push_back("--user=" + u.name());
  const CaughtRun named = run_with_error_to_file(launch);
  EXPECT_EQ(named.result.exit_code, 0) << named.result.output << named.error;
  EXPECT_EQ(owner_of(point + "/STATS.BBS"), u.id());
}

const std::string kUsersMount =
    "this file system was mounted by a user, whose image may name any owner";

INSTANTIATE_TEST_SUITE_P(
    Mounts, RootDecisionOnMounts,
    ::testing::Values(
        MountCase{"Fuse",
                  {"bindfs"},
                  "this FUSE file system's owners are whatever its daemon "
                  "answers",
                  true},
        MountCase{"FstabUser", {"mount", "--bind", "-o", "user"}, kUsersMount, false},
        MountCase{"Udisks", {"mount", "--bind", "-o", "uhelper=udisks2"}, kUsersMount, false}),
    [](const ::testing::TestParamInfo<MountCase>& info) { return info.param.name; });

// The run stopped by the fault library right after the decision's look at
// QUILMB.CFG (root's run) or its identity change (the user's run), while
// the test puts another file in its place: root's run reads the file it
// judged; the user's run, reaching the board again as the user, finds
// another file than the one judged and is refused.
TEST(RootDecision, TheConfigurationReadIsTheOneDecidedOn) {
  if (geteuid() != 0) GTEST_SKIP() << "giving boards away and adding users needs root";
  if (program_is_windows()) GTEST_SKIP() << "the identity of a run is a POSIX one";
  const TestUser u;
  const TestUser v;
  const std::string judged_name = "The Judged Board";
  for (const bool users_board : {false, true}) {
    SCOPED_TRACE(users_board ? "U's board, V's file swapped in" : "root's board");
    Board board;
    set_up(board);
    chmod(board.dir().c_str(), 0755);
    board.write("QUILMB.CFG", config_with(judged_name, "", "STATS"));
    board.write("swapped.cfg", config_with("The Swapped Board", "", "STATS"));
    if (users_board) {
      give_to(board, u);
      own(board, "swapped.cfg", v.id(), v.id());
    } else {
      own(board, "swapped.cfg", u.id(), u.id());
      chmod(board.path("swapped.cfg").c_str(), 0666);
    }
    Launch launch(board.dir(), true);
    launch.env = {"QUILMB_FAULT_STOP=1", "QUILMB_FAULT_CALL=1"};
    if (users_board) {
      launch.env.push_back("QUILMB_FAULT_OP=setresuid");
    } else {
      launch.env.insert(launch.env.end(),
                        {"QUILMB_FAULT_OP=fstat", "QUILMB_FAULT_FILE=QUILMB.CFG"});
    }
    Child child(launch);
    ASSERT_TRUE(child.wait_until_stopped());
    std::filesystem::rename(board.path("swapped.cfg"), board.path("QUILMB.CFG"));
    child.send(SIGCONT);
    const Board::Result result = child.finish();
    if (users_board) {
      EXPECT_EQ(result.exit_code, 75) << result.output;
      EXPECT_TRUE(result.output.ends_with(report("Path/File access error", "0101:0000")))
          << result.output;
      EXPECT_EQ(board.read("STATS.BBS"), kOldPlain);
    } else {
      EXPECT_EQ(result.exit_code, 0) << result.output;
      EXPECT_TRUE(has(board.read("STATS.BBS"), judged_name));
    }
  }
}

// Once root's run is the board user's, the user reaches only what the user
// could by path: a board below root's 0700 directory is refused as the run
// reaches it again, so line 3's `..\v\` never reads root's user file there.
TEST(RootDecision, TheUsersRunReachesNothingBelowADirectoryTheUserCannotPass) {
  if (geteuid() != 0) GTEST_SKIP() << "giving boards away and adding users needs root";
  if (program_is_windows()) GTEST_SKIP() << "the identity of a run is a POSIX one";
  const TestUser u;
  Board root_only;  // 0700: /root/boards
  root_only.write("v/USERS.DAT", users_file(17, BoardSetup{}.dates));
  chmod(root_only.path("v").c_str(), 0755);
  chmod(root_only.path("v/USERS.DAT").c_str(), 0644);
  ASSERT_EQ(chmod(root_only.dir().c_str(), 0700), 0);
  const std::string board_dir = root_only.path("u");
  for (const bool with_directory : {false, true}) {
    SCOPED_TRACE(with_directory ? "-C DIR" : "in the directory");
    root_only.write("u/QUILMB.CFG", config_with("U's", "..\\v\\", "STATS"));
    for (const char* name : {"u", "u/QUILMB.CFG"}) own(root_only, name, u.id(), u.id());
    const Snapshot before = snapshot(root_only);
    Launch launch(with_directory ? "/" : board_dir);
    if (with_directory) launch.command.push_back("--directory=" + board_dir);
    const CaughtRun caught = run_with_error_to_file(launch);
    EXPECT_EQ(caught.result.exit_code, 75) << caught.result.output;
    EXPECT_TRUE(caught.result.output.ends_with(report("Path/File access error", "0011:0000")))
        << caught.result.output;
    EXPECT_EQ(caught.error, "quilmb: " + board_dir + ": cannot enter: Permission denied; " +
                                u.name() + " cannot read or search " + root_only.dir() +
                                " (root's, mode 0700): let " + u.name() +
                                " read it and search each directory on its way, or correct the"
                                " name\n");
    EXPECT_EQ(differences(snapshot(root_only), before), std::vector<std::string>{});
  }
}

// On root's run as the board's user, a refusal names that user, and the
// owner and mode of the file or directory that refused.
TEST(RootDecision, RefusalsNameTheUserAndTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "giving boards away and adding users needs root";
  if (program_is_windows()) GTEST_SKIP() << "the identity of a run is a POSIX one";
  const TestUser u;
  const struct {
    std::string what;
    std::function<void(const Board&)> make;
    std::string place;
    std::string line;
  } cases[] = {
      {"the user file root's alone",
       [](const Board& b) {
         own(b, "USERS.DAT", 0, 0);
         chmod(b.path("USERS.DAT").c_str(), 0600);
       },
       "0201:0000",
       "USERS.DAT: cannot open: Permission denied; " + u.name() +
           " cannot read or search USERS.DAT (root's, mode 0600): let " + u.name() +
           " read it and search each directory on its way, or correct the name"},
      {"the bulletins' directory root's, mode 0555",
       [](const Board& b) {
         set_up(b, BulletinFolder{"BULLETIN"});
         own(b, "BULLETIN", 0, 0);
         chmod(b.path("BULLETIN").c_str(), 0555);
       },
       "0401:0000",
       "BULLETIN\\STATS.ANS: cannot create: Permission denied; " + u.name() +
           " cannot write BULLETIN (root's, mode 0555): chown " + u.name() + " BULLETIN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    set_up(board);
    chmod(board.dir().c_str(), 0755);
    give_to(board, u);
    c.make(board);
    const CaughtRun caught = run_with_error_to_file(Launch(board.dir()));
    EXPECT_EQ(caught.result.exit_code, 75);
    EXPECT_TRUE(caught.result.output.ends_with(report("Path/File access error", c.place)))
        << caught.result.output;
    EXPECT_EQ(caught.error, "quilmb: " + c.line + "\n");
  }
}

}  // namespace
}  // namespace quilmb::testing
