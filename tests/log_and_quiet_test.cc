// -q and --log as the nightly line uses them: a quiet run says nothing when
// it succeeds and the report and its cause alone when it fails; the log gets
// one line a run, and a log that is no plain file of the board's own, or is
// one of the run's own files, is left alone and said on standard error, the
// run's outcome unchanged. Root's nightly line on a board of a user made for
// the test, who plays the attacker, changes nothing of root's; a stopped run
// is ended by the line's time limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launch.h"
#include "other_users.h"
#include "reliability.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

const std::string kMissingUsersReport = "File not found in module QUILMB10 at address 0201:0000";
// The cause of a missing user file, in the system's words.
std::string missing_users_cause() {
  return std::string("USERS.DAT: cannot open: ") +
         (program_is_windows() ? "File not found" : "No such file or directory") +
         "; correct line 3 of QUILMB.CFG: the user file's directory, ended by \\ or /";
}
const std::string kRunStart = "2026-12-22 12:00:";  // the fake clock's minute
const std::string kGoodOutcome =
    " quilmb " QUILMB_VERSION ": 16 users counted; STATS.ANS and STATS.BBS replaced\n";

Launch with_arguments(const Board& board, std::vector<std::string> arguments) {
  Launch launch(board.dir());
  launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
  return launch;
}

// The log's lines; a run's without its time, which must be the fake clock's
// minute.
std::vector<std::string> logged(const Board& board) {
  constexpr std::size_t kTimeLength = std::string_view("2026-12-22 12:00:00").size();
  std::vector<std::string> lines;
  const std::string log = board.read("quilmb.log");
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t end = std::min(log.find('\n', at), log.size() - 1);
    std::string line = log.substr(at, end - at + 1);
    at = end + 1;
    if (line.starts_with("2026-")) {
      EXPECT_TRUE(line.starts_with(kRunStart)) << line;
      line.erase(0, kTimeLength);
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(QuietAndLog, AQuietRunShowsOnlyAFailureAndTheLogKeepsEachRun) {
  Board board;
  set_up(board);
  board.write("quilmb.log", "an earlier night\n");
  const CaughtRun good = run_with_error_to_file(with_arguments(board, {"-q", "--log=quilmb.log"}));
  EXPECT_EQ(good.result.exit_code, 0);
  EXPECT_EQ(good.result.output, "");
  EXPECT_EQ(good.error, "");
  EXPECT_NE(board.read("STATS.BBS"), kOldPlain);

  std::filesystem::remove(board.path("USERS.DAT"));
  const CaughtRun failed =
      run_with_error_to_file(with_arguments(board, {"--quiet", "--log", "quilmb.log"}));
  EXPECT_EQ(failed.result.exit_code, 53);
  EXPECT_EQ(failed.result.output, kMissingUsersReport + "\n");
  EXPECT_EQ(failed.error, "quilmb: " + missing_users_cause() + "\n");

  EXPECT_EQ(logged(board),
            (std::vector<std::string>{"an earlier night\n", kGoodOutcome,
                                      " quilmb " QUILMB_VERSION ": " + kMissingUsersReport +
                                          ", exit 53; " + missing_users_cause() + "\n"}));
}

// The log tells a bulletin the run made from nothing from one it put over
// an old one: the first night's run created both.
TEST(QuietAndLog, TheLogSaysWhichBulletinsWereCreatedAndWhichReplaced) {
  Board board;
  BoardSetup first_night;
  first_night.old_bulletins = false;
  set_up(board, first_night);
  const Launch logging = with_arguments(board, {"-q", "--log=quilmb.log"});
  ASSERT_EQ(run(logging).exit_code, 0);
  ASSERT_EQ(run(logging).exit_code, 0);
  std::filesystem::remove(board.path("STATS.ANS"));
  ASSERT_EQ(run(logging).exit_code, 0);
  EXPECT_EQ(logged(board),
            (std::vector<std::string>{
                " quilmb " QUILMB_VERSION ": 16 users counted; STATS.ANS and STATS.BBS created\n",
                kGoodOutcome,
                " quilmb " QUILMB_VERSION
                ": 16 users counted; STATS.ANS created and STATS.BBS replaced\n"}));
}

// A run that ended before the board is the board's user's logs nothing, and
// says why in the words of its own kind of run: only root's run had a user
// to become.
TEST(QuietAndLog, ARunEndedBeforeTheBoardSaysWhyNothingIsLogged) {
  // A Windows run stays as it started: the test's own user is the run's.
  const bool root = geteuid() == 0 && !program_is_windows();
  if (root && !setpriv_found()) GTEST_SKIP() << "setpriv (util-linux) is needed to run as nobody";
  const ProgramCopy program;
  const auto last_line = [](const std::string& lines) {
    const std::size_t start = lines.rfind('\n', lines.size() - 2);
    return lines.substr(start == std::string::npos ? 0 : start + 1);
  };
  Board board;
  set_up(board);
  if (root) give_to_nobody(board);
  // -C names no directory: the run ends before the board, whoever runs it.
  const std::vector<std::string> arguments = {"-q", "--log=quilmb.log", "-C", "missing"};
  Launch own(board.dir());
  own.command = program.command();
  own.command.insert(own.command.end(), arguments.begin(), arguments.end());
  if (root) own.prefix = as_user(kNobody);
  const CaughtRun own_run = run_with_error_to_file(own);
  EXPECT_NE(own_run.result.exit_code, 0) << own_run.error;
  EXPECT_EQ(last_line(own_run.error),
            "quilmb: quilmb.log: nothing logged: the run ended before it reached the board\n");
  EXPECT_FALSE(board.exists("quilmb.log"));

  if (!root) GTEST_SKIP() << "only root's run on Linux becomes the board's user";
  const CaughtRun roots = run_with_error_to_file(with_arguments(board, arguments));
  EXPECT_EQ(roots.result.exit_code, 76);
  EXPECT_EQ(last_line(roots.error),
            "quilmb: quilmb.log: nothing logged: the run ended before it became the board's user\n");
  EXPECT_FALSE(board.exists("quilmb.log"));
}

// Without -q the stream is the run's as ever; the log is made with the
// umask's mode.
TEST(QuietAndLog, WithoutQuietTheStreamStaysAndANewLogTakesTheUmask) {
  Board plain, logging;
  set_up(plain);
  set_up(logging);
  const std::string shown = run(Launch(plain.dir())).output;
  Launch launch = with_arguments(logging, {"--log=quilmb.log"});
  launch.prefix = {"sh", "-c", "umask 027 && exec \"$@\"", "sh"};
  const Board::Result result = run(launch);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, shown);
  EXPECT_EQ(logged(logging), std::vector<std::string>{kGoodOutcome});
  if (program_is_windows()) return;
  struct stat info;
  ASSERT_EQ(stat(logging.path("quilmb.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Each log the run must not write: the run ends as it would without --log,
// the log is as it was, and standard error says why.
TEST(QuietAndLog, ALogThatIsNoPlainFileOfItsOwnIsLeftAlone) {
  const struct {
    std::string what;
    std::string log;
    std::function<void(const Board&)> make;
    std::string reason;
    bool posix_only;
  } cases[] = {
      {"a FIFO", "quilmb.log", [](const Board& b) { mkfifo(b.path("quilmb.log").c_str(), 0600); },
       "Not a regular file", false},
      {"a directory", "quilmb.log",
       [](const Board& b) { std::filesystem::create_directory(b.path("quilmb.log")); },
       "Is a directory", false},
      {"a link to the user file", "quilmb.log",
       [](const Board& b) { std::filesystem::create_symlink("USERS.DAT", b.path("quilmb.log")); },
       "the same file as USERS.DAT", true},
      {"the user file by another case", "users.dat", [](const Board&) {},
       "the same file as USERS.DAT", false},
      {"the configuration", "QUILMB.CFG", [](const Board&) {}, "the same file as QUILMB.CFG",
       false},
      {"a bulletin just replaced", "STATS.BBS", [](const Board&) {}, "the same file as STATS.BBS",
       false},
      {"a hard link to the configuration", "old.cfg",
       [](const Board& b) {
         std::filesystem::create_hard_link(b.path("QUILMB.CFG"), b.path("old.cfg"));
       },
       "the same file as QUILMB.CFG", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A Windows link is no Unix one, which wine follows unseen.
    if (c.posix_only && program_is_windows()) continue;
    Board board;
    set_up(board);
    c.make(board);
    const std::vector<std::string> entries = board.entries();
    const std::string users = board.read("USERS.DAT");
    const std::string config = board.read("QUILMB.CFG");
    Launch launch = with_arguments(board, {"-q", "--log=" + c.log});
    const CaughtRun caught = run_with_error_to_file(launch);
    EXPECT_EQ(caught.result.exit_code, 0);
    EXPECT_EQ(caught.result.output, "");
    EXPECT_EQ(caught.error, "quilmb: " + c.log + ": the run is not logged: " + c.reason + "\n");
    EXPECT_EQ(board.entries(), entries);
    EXPECT_EQ(board.read("USERS.DAT"), users);
    EXPECT_EQ(board.read("QUILMB.CFG"), config);
    EXPECT_EQ(board.read("STATS.BBS").find(kOldPlain), std::string::npos);
  }
}

// The log is missing when the run looks; a FIFO takes its name before the
// run creates it. The run makes no log and opens no FIFO: it neither waits
// nor writes.
TEST(QuietAndLog, AFifoRacedInBeforeTheLogIsMadeIsNeverOpened) {
  if (program_is_windows()) GTEST_SKIP() << "Windows has no FIFOs";
  Board board;
  set_up(board);
  Launch launch(board.dir(), true);
  launch.command.insert(launch.command.end(), {"-q", "--log=quilmb.log"});
  launch.env = stop_after({"open", "quilmb.log"});
  Child child(launch);
  ASSERT_TRUE(child.wait_until_stopped());
  ASSERT_FALSE(board.exists("quilmb.log"));
  ASSERT_EQ(mkfifo(board.path("quilmb.log").c_str(), 0600), 0);
  child.send(SIGCONT);
  const Board::Result result = child.finish();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, "");
  struct stat info;
  ASSERT_EQ(lstat(board.path("quilmb.log").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// systemd's journal takes each line's priority from its start; a stream
// that only looks like the journal's (another file) gets none.
TEST(QuietAndLog, TheJournalGetsAFailureAtErrorPriority) {
  if (program_is_windows()) GTEST_SKIP() << "Windows has no journal";
  for (const bool journal : {true, false}) {
    SCOPED_TRACE(journal ? "the journal" : "another file");
    Board board;
    set_up(board);
    std::filesystem::remove(board.path("USERS.DAT"));
    const rt::ScratchDirectory scratch("journal");
    const std::string stream = (scratch.path() / "stream").string();
    const std::string other = (scratch.path() / "other").string();
    for (const std::string& file : {stream, other}) std::ofstream{file};
    struct stat info;
    ASSERT_EQ(stat((journal ? stream : other).c_str(), &info), 0);
    Launch launch = with_arguments(board, {"-q"});
    launch.env = {"JOURNAL_STREAM=" + std::to_string(info.st_dev) + ":" +
                  std::to_string(info.st_ino)};
    launch.prefix = {"sh", "-c", "exec \"$@\" 2>>" + stream, "sh"};
    const Board::Result result = run(launch);
    EXPECT_EQ(result.exit_code, 53);
    EXPECT_EQ(read_file(stream),
              (journal ? "<3>quilmb: " : "quilmb: ") + missing_users_cause() + "\n");
  }
}

// The nightly line as root's crontab holds it (the README's root line, its
// board the current directory where this build has no -C).
std::vector<std::string> roots_line(const Board& board, Launch& launch,
                                    const std::string& log = "quilmb.log") {
  std::vector<std::string> words = program_command();
  const bool has_directory =
      run(with_arguments(board, {"--help"})).output.find("--directory") != std::string::npos;
  if (has_directory) {
    words.insert(words.end(), {"-q", "-C", board.dir(), "--log=" + log});
    launch.dir = "/";
  } else {
    words.insert(words.end(), {"-q", "--log=" + log});
  }
  return words;
}

// Root's line on a hostile board: whatever its user puts as the log, nothing of
// root's is changed, created or read, and the run itself still ends.
TEST(QuietAndLog, RootsLineOnAHostileBoardLeavesRootsFilesAsTheyWere) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the board to a user of its own";
  if (program_is_windows()) GTEST_SKIP() << "root's line is a Linux crontab's";
  const struct {
    std::string what;
    std::function<void(const Board& board, const Board& roots)> make;
  } cases[] = {
      {"the log a link to a root-only file",
       [](const Board& b, const Board& r) {
         std::filesystem::create_symlink(r.path("secret"), b.path("quilmb.log"));
       }},
      {"the log a link that points nowhere yet, into a root-only directory",
       [](const Board& b, const Board& r) {
         std::filesystem::create_symlink(r.path("cron.d/x"), b.path("quilmb.log"));
       }},
      {"the log a FIFO",
       [](const Board& b, const Board&) { mkfifo(b.path("quilmb.log").c_str(), 0600); }},
      {"the log a directory",
       [](const Board& b, const Board&) {
         std::filesystem::create_directory(b.path("quilmb.log"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board roots, board;
    roots.write("secret", "root's secret\n");
    roots.write("cron.d/keep", "* * * * * root true\n");
    chmod(roots.path("secret").c_str(), 0600);
    chmod(roots.path("cron.d").c_str(), 0700);
    set_up(board);
    c.make(board, roots);
    const TestUser user;
    give_to(board, user);
    const Snapshot before = snapshot(roots);
    Launch launch(board.dir());
    launch.command = roots_line(board, launch);
    launch.prefix = {"timeout", "-k", "10", "60"};
    const CaughtRun caught = run_with_error_to_file(launch);
    EXPECT_EQ(caught.result.exit_code, 0);
    EXPECT_EQ(caught.result.output, "");
    EXPECT_NE(caught.error.find("the run is not logged"), std::string::npos) << caught.error;
    EXPECT_EQ(differences(snapshot(roots), before), std::vector<std::string>{});
    EXPECT_EQ(owner_of(board.path("STATS.BBS")), user.id());
  }
}

// Root's line on a board of a user's that fails before its decision (no
// configuration to decide on, a configuration another user may change), or
// whose configuration names the log as one of the run's files before it
// fails: nothing on the board is created or appended, and standard error
// says why the run is not logged.
TEST(QuietAndLog, RootsLineLogsNothingBeforeItsDecisionNorIntoTheRunsFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the board to a user of its own";
  if (program_is_windows()) GTEST_SKIP() << "root's line is a Linux crontab's";
  const TestUser user, other;
  const std::string before_decision = ": nothing logged: ";
  const std::string same_as_users = ": the run is not logged: the same file as USERS.DAT";
  const auto five_lines = [](const Board& b) {
    b.write("QUILMB.CFG", config_text({"Her BBS", "x", "", "STATS", "top"}));
  };
  const struct {
    std::string what;
    std::function<void(const Board&)> make;
    std::string log;
    int exit_code;
    std::string said;
  } cases[] = {
      {"no QUILMB.CFG", [](const Board& b) { std::filesystem::remove(b.path("QUILMB.CFG")); },
       "quilmb.log", 53, "quilmb.log" + before_decision},
      {"no QUILMB.CFG, the log her link into her own directory",
       [](const Board& b) {
         std::filesystem::remove(b.path("QUILMB.CFG"));
         std::filesystem::create_directory(b.path("sub"));
         std::filesystem::create_symlink("sub/made-by-root", b.path("quilmb.log"));
       },
       "quilmb.log", 53, "quilmb.log" + before_decision},
      {"QUILMB.CFG another user's", [](const Board&) {}, "quilmb.log", 75,
       "quilmb.log" + before_decision},
      {"five lines, the log named USERS.DAT", five_lines, "USERS.DAT", 62,
       "USERS.DAT" + same_as_users},
      {"five lines, the log her link to USERS.DAT",
       [&](const Board& b) {
         five_lines(b);
         std::filesystem::create_symlink("USERS.DAT", b.path("quilmb.log"));
       },
       "quilmb.log", 62, "quilmb.log" + same_as_users},
      {"LF line ends, the log named USERS.DAT",
       [](const Board& b) { b.write("QUILMB.CFG", "Her BBS\nx\n\nSTATS\ntop\nbottom\n"); },
       "USERS.DAT", 62, "USERS.DAT" + same_as_users},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    set_up(board);
    c.make(board);
    give_to(board, user);
    if (c.exit_code == 75) {
      ASSERT_EQ(lchown(board.path("QUILMB.CFG").c_str(), other.id(), other.id()), 0);
    }
    const Snapshot before = snapshot(board);
    Launch launch(board.dir());
    launch.command = roots_line(board, launch, c.log);
    const CaughtRun caught = run_with_error_to_file(launch);
    EXPECT_EQ(caught.result.exit_code, c.exit_code) << caught.result.output;
    EXPECT_NE(caught.error.find(c.said), std::string::npos) << caught.error;
    EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
  }
}

// The board's directory that -C names swapped for a link of the board
// user's to a directory of root's that holds a configuration of root's: the
// run refuses to follow it, and root's directory is as it was.
TEST(QuietAndLog, RootsLineOnABoardSwappedForALinkChangesNothingOfRoots) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the board to a user of its own";
  if (program_is_windows()) GTEST_SKIP() << "root's line is a Linux crontab's";
  Board roots, home;
  set_up(roots);
  chmod(roots.dir().c_str(), 0700);
  std::filesystem::create_symlink(roots.dir(), home.path("bbs"));
  const TestUser user;
  give_to(home, user);
  Launch launch(home.dir());
  std::vector<std::string> words = program_command();
  if (run(with_arguments(home, {"--help"})).output.find("--directory") == std::string::npos) {
    GTEST_SKIP() << "this build has no -C to name the board by";
  }
  words.insert(words.end(), {"-q", "-C", home.path("bbs"), "--log=quilmb.log"});
  launch.command = words;
  launch.dir = "/";
  const Snapshot before = snapshot(roots);
  const Board::Result result = run(launch);
  EXPECT_EQ(result.exit_code, 75);
  EXPECT_EQ(differences(snapshot(roots), before), std::vector<std::string>{});
}

// A run stopped for good (SIGSTOP: a stalled mount, a user's kill -STOP)
// does not hold the nightly job: the line's time limit ends it.
TEST(QuietAndLog, AStoppedRunIsEndedByTheLinesTimeLimit) {
  if (program_is_windows()) GTEST_SKIP() << "the time limit is timeout(1)'s, on Linux";
  Board board;
  set_up(board);
  Launch launch(board.dir(), true);
  launch.command.insert(launch.command.end(), {"-q", "--log=quilmb.log"});
  launch.env = stop_after({"open", "USERS.DAT"});
  launch.prefix = {"timeout", "-k", "1", "1"};
  const Board::Result result = run(launch);
  // timeout's own status: 124 when the signal ended it, 137 when the kill did.
  EXPECT_TRUE(result.exit_code == 124 || result.exit_code == 137) << result.exit_code;
  EXPECT_EQ(board.read("STATS.BBS"), kOldPlain);
  EXPECT_FALSE(board.exists("quilmb.log"));
}

}  // namespace
}  // namespace quilmb::testing
