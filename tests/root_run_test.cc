// Root's run on a board of another user's is that user's run: a user made
// for the test owns the board and points its configuration and links at
// files of root's and of another user's (4242), and the run reads and
// writes nothing that user could not, the kernel giving its reason; root's
// own board still writes where root's configuration says; the board user's
// own links, absolute ones too, are followed. Root is needed to give files
// away and to add users.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "launch.h"
#include "other_users.h"
#include "reliability.h"
#include "rt/error.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

constexpr uid_t kAnotherUser = 4242;  // no entry in the user database

const std::string kSecretConfig =
    config_text({"Root's Board", "unused", "", "STATS", "password=hunter2", "token=s3cr3t"});

// Files of root's and of another user's that a board of nobody's must never
// reach: private (0700) and open (0755) directories of each.
struct OthersFiles {
  Board root_private;   // secret.cfg, USERS.DAT (0644 in a 0700 directory)
  Board root_open;      // secret.cfg and users.dat 0600, bulletins/STATS.* 0644
  Board other_private;  // 4242's notes.ANS and notes.BBS in a 0700 directory
  Board other_open;     // 4242's notes.ANS and notes.BBS, 0644 in a 0755 directory

  OthersFiles() {
    root_private.write("secret.cfg", kSecretConfig);
    root_private.write("USERS.DAT", users_file(17, BoardSetup{}.dates));
    root_open.write("secret.cfg", kSecretConfig);
    root_open.write("users.dat", users_file(17, BoardSetup{}.dates));
    root_open.write("bulletins/STATS.ANS", "root's ansi");
    root_open.write("bulletins/STATS.BBS", "root's plain");
    chmod(root_open.dir().c_str(), 0755);
    chmod(root_open.path("bulletins").c_str(), 0755);
    for (const char* name : {"secret.cfg", "users.dat"}) chmod(root_open.path(name).c_str(), 0600);
    for (Board* other : {&other_private, &other_open}) {
      other->write("notes.ANS", "4242's ansi");
      other->write("notes.BBS", "4242's plain");
      give_away(*other, kAnotherUser, kAnotherUser);
    }
    chmod(other_open.dir().c_str(), 0755);
  }

  std::vector<Snapshot> snapshots() const {
    return {snapshot(root_private), snapshot(root_open), snapshot(other_private),
            snapshot(other_open)};
  }
};

// A DOS name of an absolute path: `\` between its directories.
std::string dos_path(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

TEST(RootRun, TheBoardUsersBoardReachesNothingOfRootsOrAnotherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a board away needs root";
  const TestUser user;
  const OthersFiles others;
  const std::vector<Snapshot> others_before = others.snapshots();
  const auto link = [](const std::string& target, const std::string& at) {
    return [=](const Board& b) {
      std::filesystem::remove(b.path(at));
      std::filesystem::create_symlink(target, b.path(at));
    };
  };
  const std::string climbing = "C:" + [] {
    std::string up;
    for (int i = 0; i < 24; ++i) up += "\\..";
    return up;
  }();
  const struct Case {
    std::string what;
    BoardSetup setup;
    std::function<void(const Board&)> change;
    std::string report;       // message and place
    std::string explanation;  // the line on standard error, before its advice
  } cases[] = {
      {"QUILMB.CFG a link to root's file in a private directory",
       {},
       link(others.root_private.path("secret.cfg"), "QUILMB.CFG"),
       "Path/File access error in module QUILMB10 at address 0101:0000",
       "QUILMB.CFG: cannot open: Permission denied"},
      {"QUILMB.CFG a link to root's private file in an open directory",
       {},
       link(others.root_open.path("secret.cfg"), "QUILMB.CFG"),
       "Path/File access error in module QUILMB10 at address 0101:0000",
       "QUILMB.CFG: cannot open: Permission denied"},
      {"USERS.DAT a link to root's private file",
       {},
       link(others.root_open.path("users.dat"), "USERS.DAT"),
       "Path/File access error in module QUILMB10 at address 0201:0000",
       "USERS.DAT: cannot open: Permission denied"},
      {"line 3 naming root's private directory",
       {others.root_private.dir() + "/"},
       {},
       "Path/File access error in module QUILMB10 at address 0201:0000",
       "USERS.DAT: cannot open: Permission denied"},
      {"line 4 absolute into root's directory",
       {"", others.root_open.path("bulletins/STATS"), 17, BoardSetup{}.dates, false},
       {},
       "Path/File access error in module QUILMB10 at address 0401:0000",
       "STATS.ANS: cannot replace: Permission denied"},
      {"line 4 naming another user's bulletins in a private directory",
       {"", others.other_private.path("notes"), 17, BoardSetup{}.dates, false},
       {},
       "Path/File access error in module QUILMB10 at address 0401:0000",
       "notes.ANS: cannot create or replace: Permission denied"},  // not known to be there
      {"line 4 naming another user's bulletins in an open directory",
       {"", others.other_open.path("notes"), 17, BoardSetup{}.dates, false},
       {},
       "Path/File access error in module QUILMB10 at address 0401:0000",
       "notes.ANS: cannot replace: Permission denied"},
      // C:\..\.. stays at the drive's root, where root's directory is not.
      {"C:\\..\\.. from a mapped drive up to root's directory",
       {"", climbing + dos_path(others.root_open.path("bulletins/STATS")), 17, BoardSetup{}.dates,
        false},
       [](const Board& b) { std::filesystem::create_directory(b.path("c")); },
       "Path not found in module QUILMB10 at address 0401:0000",
       // The climb stopped at the drive's root, below which the first
       // directory of the scratch directories' path is missing.
       "/c/" + std::filesystem::path(others.root_open.dir()).relative_path().begin()->string() +
           " does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    set_up(board, c.setup);
    if (c.change) c.change(board);
    give_to(board, user);
    const Snapshot before = snapshot(board);
    Launch launch(board.dir());
    launch.env = {"QUILMB_DRIVE_C=" + board.path("c")};
    const CaughtRun caught = run_with_error_to_file(launch);
    EXPECT_EQ(caught.result.exit_code, c.report.starts_with("Path not found") ? 76 : 75);
    EXPECT_TRUE(caught.result.output.ends_with("\r\n" + c.report + "\r\n")) << caught.result.output;
    EXPECT_TRUE(caught.error.starts_with("quilmb: ")) << caught.error;
    EXPECT_NE(caught.error.find(c.explanation + "; "), std::string::npos) << caught.error;
    EXPECT_EQ(caught.result.output.find("hunter2"), std::string::npos);
    EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
    EXPECT_EQ(others.snapshots(), others_before);
  }
}

// On a board of root's the run stays root, and its reads take the walk's
// steps as its bulletins do: nobody's link in nobody's directory may not
// lead it to a file of root's, which root could read.
TEST(RootRun, RootsBoardReadsNothingOfRootsThroughNobodysLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a directory to nobody needs root";
  const OthersFiles others;
  Board board;
  BoardSetup setup;
  setup.users_path = "DATA/";
  set_up(board, setup);
  std::filesystem::remove(board.path("DATA/USERS.DAT"));
  std::filesystem::create_symlink(others.root_open.path("users.dat"), board.path("DATA/USERS.DAT"));
  for (const char* name : {"DATA", "DATA/USERS.DAT"}) {
    ASSERT_EQ(lchown(board.path(name).c_str(), kNobody, kNobody), 0) << name;
  }
  const Snapshot before = snapshot(board);
  const CaughtRun caught = run_with_error_to_file(Launch(board.dir()));
  EXPECT_EQ(caught.result.exit_code, 75);
  EXPECT_TRUE(caught.result.output.ends_with(report("Path/File access error", "0201:0000")));
  EXPECT_EQ(caught.error,
            "quilmb: DATA/USERS.DAT: cannot open: a directory or link of one user leads to an "
            "entry of another's; a link or directory of another user may lead only to that "
            "user's entries: give it to the board's user (chown -h bbs:bbs on it, bbs being that "
            "user and group), or correct the name\n");
  EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
}

// A '..' right after a link in -C's path is taken from where the link
// leads: nobody's link bbs leads to nobody's n, and going up from there
// reaches root's directory, which the step out of nobody's n may not.
// The refusal says so, not that some link leads to another's entry.
TEST(RootRun, DotDotAfterALinkInTheBoardsPathIsSaidAsWhatItIs) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a directory to nobody needs root";
  Board top;
  chmod(top.dir().c_str(), 0755);
  std::filesystem::create_directories(top.path("n"));
  std::filesystem::create_directories(top.path("x"));
  std::filesystem::create_symlink("n", top.path("bbs"));
  for (const char* name : {"n", "bbs"}) {
    ASSERT_EQ(lchown(top.path(name).c_str(), kNobody, kNobody), 0) << name;
  }
  Launch launch("/");
  launch.command.push_back("-C" + top.path("bbs/../x"));
  const CaughtRun caught = run_with_error_to_file(launch);
  EXPECT_EQ(caught.result.exit_code, 75) << caught.result.output;
  EXPECT_EQ(caught.error, "quilmb: " + top.path("bbs/../x") +
                              ": cannot enter: '..' after the"
                              " link " +
                              top.path("bbs") +
                              " is taken from where the link points,"
                              " and going up from there reaches another user's entry; name the"
                              " directory without '..' after a link, or correct the name\n");
}

// A board of root's with root's QUILMB.CFG is root's run, as before: it
// writes where line 4 says, an absolute base of root's included.
TEST(RootRun, RootsOwnBoardWritesRootsAbsoluteBase) {
  if (geteuid() != 0) GTEST_SKIP() << "root's own board needs root";
  Board bulletins;
  Board board;
  BoardSetup setup;
  setup.bulletin_base = bulletins.path("STATS");
  setup.old_bulletins = false;
  set_up(board, setup);
  const Board::Result result = run(Launch(board.dir()));
  EXPECT_EQ(result.exit_code, 0) << result.output;
  for (const char* name : {"STATS.ANS", "STATS.BBS"}) {
    EXPECT_TRUE(bulletins.exists(name)) << name;
    EXPECT_EQ(owner_of(bulletins.path(name)), 0u) << name;
  }
}

// The board user's own link that starts with `/`, to a file of their own
// outside the board, is followed by root's run and by the user's own.
TEST(RootRun, TheBoardUsersAbsoluteLinkIsFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a board away needs root";
  if (!setpriv_found()) GTEST_SKIP() << "setpriv (util-linux) is needed to run as another user";
  const TestUser user;
  const ProgramCopy program;
  Board reference;
  const BulletinFolder in_bulletin{"BULLETIN", '/'};
  set_up(reference, in_bulletin);
  ASSERT_EQ(run(Launch(reference.dir())).exit_code, 0);

  for (const bool as_root : {true, false}) {
    SCOPED_TRACE(as_root ? "root's run" : "the user's own run");
    Board www;
    www.write("stats.ans", "old");
    www.write("stats.bbs", "old");
    give_to(www, user);
    Board board;
    set_up(board, in_bulletin);
    std::filesystem::create_symlink(www.path("stats.ans"), board.path("BULLETIN/STATS.ANS"));
    std::filesystem::create_symlink(www.path("stats.bbs"), board.path("BULLETIN/STATS.BBS"));
    give_to(board, user);
    Launch launch(board.dir());
    launch.command = program.command();
    if (!as_root) launch.prefix = as_user(user.id());
    const Board::Result result = run(launch);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(www.read("stats.ans"), reference.read("BULLETIN/STATS.ANS"));
    EXPECT_EQ(www.read("stats.bbs"), reference.read("BULLETIN/STATS.BBS"));
    EXPECT_EQ(owner_of(www.path("stats.ans")), user.id());
    EXPECT_TRUE(std::filesystem::is_symlink(board.path("BULLETIN/STATS.ANS")));
  }
}

// Root's run becomes the user whose board it is, and only that user: by the
// directory, or in a directory of root's by QUILMB.CFG (as the run finds it,
// a link's own owner counting), with the user's own groups. What it creates
// is that user's; what only root's groups may read it cannot read.
TEST(RootRun, RootsRunBecomesTheBoardsUser) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a board away needs root";
  const TestUser user;
  const uid_t id = user.id();
  const struct Case {
    std::string what;
    std::function<void(const Board&)> make;
    int exit_code = 0;
  } cases[] = {
      {"the user's quilmb.cfg in a directory of root's",
       [&](const Board& b) {
         std::filesystem::rename(b.path("QUILMB.CFG"), b.path("quilmb.cfg"));
         ASSERT_EQ(lchown(b.path("quilmb.cfg").c_str(), id, id), 0);
         ASSERT_EQ(lchown(b.path("BULL").c_str(), id, id), 0);
         chmod(b.dir().c_str(), 0755);
       }},
      {"the user's link QUILMB.CFG to root's configuration in a directory of root's",
       [&](const Board& b) {
         std::filesystem::rename(b.path("QUILMB.CFG"), b.path("root.cfg"));
         std::filesystem::create_symlink("root.cfg", b.path("QUILMB.CFG"));
         ASSERT_EQ(lchown(b.path("QUILMB.CFG").c_str(), id, id), 0);
         ASSERT_EQ(lchown(b.path("BULL").c_str(), id, id), 0);
         chmod(b.dir().c_str(), 0755);
       }},
      {"the user's board, the user file root's group's alone",
       [&](const Board& b) {
         give_to(b, user);
         ASSERT_EQ(lchown(b.path("USERS.DAT").c_str(), 0, 0), 0);
         chmod(b.path("USERS.DAT").c_str(), 0640);
       },
       75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    const BulletinFolder folder{"BULL", '/'};
    set_up(board, folder);
    c.make(board);
    const Board::Result result = run(Launch(board.dir()));
    EXPECT_EQ(result.exit_code, c.exit_code) << result.output;
    if (c.exit_code != 0) continue;
    for (const char* suffix : {".ANS", ".BBS"}) {
      const std::string made = board.path(folder.setup().bulletin_base + suffix);
      EXPECT_EQ(owner_of(made), id) << made;
      EXPECT_EQ(group_of(made), id) << made;
    }
  }
}

// A failure to take the user's identity, or an identity that does not hold,
// ends the run before anything is read: QUILMB.CFG was opened for its
// status alone.
TEST(RootRun, AnIdentityNotTakenEndsTheRunBeforeAnythingIsRead) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a board away needs root";
  const TestUser user;
  const struct {
    std::string what;
    std::vector<std::string> faults;
    std::string reason;
  } cases[] = {
      {"the groups refused",
       {"QUILMB_FAULT_OP=setgroups", "QUILMB_FAULT_ERRNO=1"},
       "Operation not permitted"},
      {"the group refused",
       {"QUILMB_FAULT_OP=setresgid", "QUILMB_FAULT_ERRNO=1"},
       "Operation not permitted"},
      {"the user refused",
       {"QUILMB_FAULT_OP=setresuid", "QUILMB_FAULT_ERRNO=11"},
       "Resource temporarily unavailable"},
      {"the user said to change but kept",
       {"QUILMB_FAULT_OP=setresuid", "QUILMB_FAULT_PRETEND=1"},
       "the user did not change"},
  };
  Board reference;
  set_up(reference);
  const std::string banner = display_part(run(Launch(reference.dir())).output, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    set_up(board);
    give_to(board, user);
    const Snapshot before = snapshot(board);
    const std::string trace = board.dir() + ".trace";
    Launch launch(board.dir(), true);
    launch.env = c.faults;
    launch.env.insert(launch.env.end(), {"QUILMB_FAULT_CALL=1", "QUILMB_FAULT_TRACE=" + trace});
    const CaughtRun caught = run_with_error_to_file(launch);
    EXPECT_EQ(caught.result.exit_code, 75);
    EXPECT_EQ(caught.result.output, banner + report("Path/File access error", "0010:0000"));
    EXPECT_EQ(caught.error, "quilmb: " + board.dir() + ": cannot become its owner: " + c.reason +
                                "; give the board directory and QUILMB.CFG to a user the system"
                                " knows, with a group of its own (as root, in the board's"
                                " directory: chown -R bbs:bbs ., bbs being that user and"
                                " group)\n");
    EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
    const std::string calls = read_file(trace);
    unlink(trace.c_str());
    EXPECT_NE(calls.find("open QUILMB.CFG\n"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("read QUILMB.CFG"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("USERS.DAT"), std::string::npos) << calls;
  }
}

// The program run as it is, in dir, with nothing in or out and no clock
// faked; its exit status, or 128 + the signal that ended it.
class PlainRun {
 public:
  explicit PlainRun(const std::string& dir) {
    std::vector<std::string> command = program_command();
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ != 0) return;
    const int null = open("/dev/null", O_RDWR);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, fd);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status() {
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
};

// The user `id`, in a child process of its own, exchanging each pair of
// entries in turn with renameat2(RENAME_EXCHANGE) for as long as it lives.
class Swapper {
 public:
  Swapper(const Board& board, const std::vector<std::pair<std::string, std::string>>& names,
          uid_t id) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [a, b] : names) pairs.emplace_back(board.path(a), board.path(b));
    pid_ = fork();
    if (pid_ != 0) return;
    const gid_t group = id;
    if (setgroups(1, &group) != 0 || setresgid(id, id, id) != 0 || setresuid(id, id, id) != 0) {
      _exit(1);
    }
    for (;;) {
      for (const auto& [a, b] : pairs) {
        renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
      }
    }
  }
  ~Swapper() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

 private:
  pid_t pid_ = -1;
};

// Thousands of root's runs while the board's user swaps the bulletin
// directory, and on the user's board QUILMB.CFG too, for links to root's:
// on the user's board the runs are the user's; root's board, a sticky
// directory where nobody may put entries (as /tmp), is refused as one that
// everyone may write. Whatever each run ends with, nothing of root's
// changes.
TEST(RootRun, SwapsUnderThousandsOfRunsChangeNothingOfRoots) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a board away needs root";
  if (program_is_windows()) GTEST_SKIP() << "the identity of a run is a POSIX one";
  constexpr int kRuns = 1000;  // on each board
  constexpr int kAtOnce = 8;
  // Root's configuration naming root's bulletins, and the bulletins.
  Board roots;
  roots.write("secret.cfg",
              config_text({"Root's Board", "", "", roots.path("bulletins/STATS"), "", ""}));
  roots.write("bulletins/STATS.ANS", kOldAnsi);
  roots.write("bulletins/STATS.BBS", kOldPlain);
  chmod(roots.dir().c_str(), 0755);
  chmod(roots.path("bulletins").c_str(), 0755);
  const Snapshot roots_before = snapshot(roots);
  const TestUser user;

  for (const bool users_board : {true, false}) {
    SCOPED_TRACE(users_board ? "a board of the user's" : "root's sticky board");
    Board board;
    set_up(board, BulletinFolder{"BULL", '\\', true});
    std::filesystem::create_directory_symlink(roots.path("bulletins"), board.path("BULL.swap"));
    std::vector<std::pair<std::string, std::string>> pairs = {{"BULL", "BULL.swap"}};
    if (users_board) {
      std::filesystem::create_symlink(roots.path("secret.cfg"), board.path("CFG.swap"));
      pairs.emplace_back("QUILMB.CFG", "CFG.swap");
      give_to(board, user);
    } else {
      for (const char* name : {"BULL", "BULL/STATS.ANS", "BULL/STATS.BBS", "BULL.swap"}) {
        ASSERT_EQ(lchown(board.path(name).c_str(), kNobody, kNobody), 0) << name;
      }
      chmod(board.dir().c_str(), 01777);
    }
    const std::string roots_config = board.read("QUILMB.CFG");
    const std::string roots_users = board.read("USERS.DAT");

    std::map<int, int> endings;  // exit status: runs
    {
      const Swapper swapper(board, pairs, users_board ? user.id() : kNobody);
      for (int started = 0; started < kRuns; started += kAtOnce) {
        std::vector<PlainRun> runs;
        runs.reserve(kAtOnce);
        for (int i = 0; i < kAtOnce; ++i) runs.emplace_back(board.dir());
        for (PlainRun& r : runs) ++endings[r.status()];
      }
    }
    // Each run ended as the program ends: done, or with one of its errors.
    for (const auto& [status, count] : endings) {
      EXPECT_TRUE(status == 0 || rt::error_message(status) != rt::error_message(-1))
          << count << " runs ended with " << status;
    }
    EXPECT_EQ(differences(snapshot(roots), roots_before), std::vector<std::string>{});
    if (!users_board) {
      EXPECT_EQ(board.read("QUILMB.CFG"), roots_config);
      EXPECT_EQ(board.read("USERS.DAT"), roots_users);
    }
  }
}

}  // namespace
}  // namespace quilmb::testing
