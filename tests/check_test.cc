// quilmb --check: tells what a run would do, writes nothing, and ends as the
// run would.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launch.h"
#include "other_users.h"
#include "pty_session.h"
#include "reliability.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

// Adds --check to the command that Launch sets up for the board's directory, so that a check
// differs from such a run by that one argument.
Board::Result check(const Board& board) {
  Launch launch(board.dir());
  launch.command.push_back("--check");
  return run(launch);
}

// The report line of a run's output, without its CR LF pairs.
std::string report_of(const std::string& output) {
  // The output must hold at least two CR LF pairs, the last of them ending the report line. In
  // "X\r\nAB\r\n" the last pair is at 5 and the one before at 1, so the line starts at 3 and is 2
  // bytes long: "AB".
  const std::size_t end = output.rfind("\r\n");
  // The search starts one byte before the last pair, or it would find that same pair again.
  const std::size_t start = output.rfind("\r\n", end - 1);
  return output.substr(start + 2, end - start - 2);
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CheckCommand, AGoodBoardIsToldAndLeftAsItIs) {
  Board board;
  BoardSetup setup;
  setup.users_path = "DATA\\";
  set_up(board, setup);
  // The user file is now in lower case while the configuration still leads to USERS.DAT, so the
  // report has to show both the name asked for and the entry it resolves to.
  std::filesystem::rename(board.path("DATA/USERS.DAT"), board.path("DATA/users.dat"));
  // With one bulletin gone and the other left, a single check must tell "would be created" from
  // "would be replaced".
  std::filesystem::remove(board.path("STATS.BBS"));
  // Taken after the rename and the removal, so that only what the check itself does can show as a
  // difference.
  const Snapshot before = snapshot(board);
  const Board::Result result = check(board);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
  // Each part is looked for on its own, so their order is not tested. The first of the 17 records
  // is never counted as a user, which leaves 16: the bands given here hold 4 + 4 + 4 + 0 + 4, so
  // they account for every user.
  for (const std::string part : {
           "  line 1: 21 bytes, ended by CR LF: \"The Quiet Harbour BBS\"\n",
           "  line 3: 5 bytes, ended by CR LF: \"DATA\\\"\n",
           "user file \"DATA\\USERS.DAT\"\n  resolves to \"DATA/users.dat\": readable\n",
           "  user count 17 (every record, the first included",
           "    less than 30: 4\n    30 to 60: 4\n    60 to 90: 4\n    90 to 120: 0\n",
           "    360 and up: 4\n",
           "  every date is three pairs of digits\n",
           "bulletin \"STATS.ANS\"\n  resolves to \"STATS.ANS\": would be replaced\n",
           "bulletin \"STATS.BBS\"\n  resolves to \"STATS.BBS\": would be created\n",
           "exit status 0",
       }) {
    EXPECT_TRUE(has(result.output, part)) << part << "\nin:\n" << result.output;
  }
  EXPECT_FALSE(has(result.output, "warning")) << result.output;
  // The check's report ends its lines with LF alone, unlike the run's screen output, whose CR LF
  // pairs report_of relies on.
  EXPECT_FALSE(has(result.output, "\r")) << result.output;
}

// Each failure a board's files can cause: the check ends with the run's exit
// status and tells its report, and changes nothing, old bulletins included.
TEST(CheckCommand, EndsAsTheRunWouldAndWritesNothing) {
  // Each make starts from a complete board and then spoils one thing, so the failure has a single
  // cause. It is called on two separate boards and must leave both in the same state.
  const struct Case {
    std::string what;
    std::function<void(const Board&)> make;
  } cases[] = {
      {"no QUILMB.CFG",
       [](const Board& b) {
         set_up(b);
         std::filesystem::remove(b.path("QUILMB.CFG"));
       }},
      {"QUILMB.CFG a directory",
       [](const Board& b) {
         set_up(b);
         // The file has to go first: a directory cannot be made under a name that a file holds.
         std::filesystem::remove(b.path("QUILMB.CFG"));
         std::filesystem::create_directory(b.path("QUILMB.CFG"));
       }},
      {"LF line ends",
       [](const Board& b) {
         set_up(b);
         // No CR stands anywhere in this text, and only CR ends a line, so the six intended lines
         // are read as one.
         b.write("QUILMB.CFG", "a\nb\n\nSTATS\ne\nf\n");
       }},
      {"five lines",
       [](const Board& b) {
         set_up(b);
         // One line short of the six that a configuration has.
         b.write("QUILMB.CFG", config_text({"a", "b", "", "STATS", "e"}));
       }},
      {"no user file",
       [](const Board& b) {
         set_up(b);
         std::filesystem::remove(b.path("USERS.DAT"));
       }},
      {"user file's directory missing",
       [](const Board& b) {
         set_up(b);
         b.write("QUILMB.CFG", config_with("B", "nowhere\\", "STATS"));
       }},
      {"bad byte in line 3",
       [](const Board& b) {
         set_up(b);
         b.write("QUILMB.CFG", config_with("B", "a+b\\", "STATS"));
       }},
      {"a DOS drive",
       [](const Board& b) {
         set_up(b);
         // This test sets no QUILMB_DRIVE_C, the variable through which
         // NamesResolveThroughAMappedDrive gives such a name a directory.
         b.write("QUILMB.CFG", config_with("B", "C:\\BBS\\", "STATS"));
       }},
      {"a % date",
       [](const Board& b) {
         set_up(b);
         // users_file deals its dates out from record 2 and starts again when they run out, so the
         // % date is first met in record 3.
         b.write("USERS.DAT", users_file(17, {"12-20-26", "%1-01-26"}));
       }},
      {"bulletin directory missing",
       [](const Board& b) {
         set_up(b);
         b.write("QUILMB.CFG", config_with("B", "", "nowhere\\STATS"));
       }},
      {"bad byte in line 4",
       [](const Board& b) {
         set_up(b);
         b.write("QUILMB.CFG", config_with("B", "", "ST|ATS"));
       }},
      {"board name over 50 bytes",
       [](const Board& b) {
         set_up(b);
         // 51 bytes is the shortest name over the limit of 50.
         b.write("QUILMB.CFG", config_with(std::string(51, 'N'), "", "STATS"));
       }},
      {"read-only plain bulletin",
       [](const Board& b) {
         set_up(b);
         chmod(b.path("STATS.BBS").c_str(), 0444);
       }},
      {"ANSI bulletin a directory",
       [](const Board& b) {
         set_up(b);
         std::filesystem::remove(b.path("STATS.ANS"));
         std::filesystem::create_directory(b.path("STATS.ANS"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The run may change its board before it fails, so the check gets a board of its own, spoiled
    // in the same way and never run on.
    Board ran, checked;
    c.make(ran);
    c.make(checked);
    const Board::Result run_result = ran.run();
    // A case whose run succeeds would have no failure to compare the check with, so the test stops
    // here rather than pass on nothing.
    ASSERT_NE(run_result.exit_code, 0) << run_result.output;
    const Snapshot before = snapshot(checked);
    const Board::Result result = check(checked);
    EXPECT_EQ(result.exit_code, run_result.exit_code);
    // The expected text is taken from the real run's last line, not written out per case, so the
    // check is held to whatever the run reports.
    EXPECT_TRUE(has(result.output, "the run would end with " + report_of(run_result.output)))
        << report_of(run_result.output) << "\nin:\n"
        << result.output;
    EXPECT_EQ(differences(snapshot(checked), before), std::vector<std::string>{});
  }
}

// The check reads what a run reads: as root on a board of nobody's, as
// nobody. It says so, and a file of root's named by the board is refused
// with the kernel's reason, none of its bytes shown.
TEST(CheckCommand, RootsCheckOfTheUsersBoardIsTheUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a board away needs root";
  const TestUser user;
  // This second board is never given to the user: it stays root's with mode 0700, so the user
  // cannot reach the file in it even by a link from a directory of their own.
  Board secrets;
  secrets.write("secret.cfg", config_with("password=hunter2", "", "STATS"));
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "QUILMB.CFG a link to root's file" : "the user's own files");
    Board board;
    set_up(board);
    if (refused) {
      std::filesystem::remove(board.path("QUILMB.CFG"));
      std::filesystem::create_symlink(secrets.path("secret.cfg"), board.path("QUILMB.CFG"));
    }
    // Comes last, once the board holds all its entries, the link included, since the owner of the
    // board directory decides whom root's check runs as.
    give_to(board, user);
    const Board::Result result = check(board);
    // 75 is the status that goes with the Path/File access error expected below.
    EXPECT_EQ(result.exit_code, refused ? 75 : 0);
    const std::string id = std::to_string(user.id());
    EXPECT_TRUE(has(result.output, "runs as \"" + user.name() + "\" (user " + id + ", group " + id +
                                       "), the owner of the board directory: root's run reads "
                                       "and writes only what that user may\n"))
        << result.output;
    if (refused) {
      EXPECT_TRUE(has(result.output,
                      "  fails: Path/File access error in module QUILMB10 at "
                      "address 0101:0000\n    quilmb: QUILMB.CFG: cannot open: "
                      "Permission denied; " +
                          user.name() + " cannot read or search " + secrets.dir() +
                          " (root's, mode 0700): let " + user.name() +
                          " read it and search each directory on its way, or correct"
                          " the name\n"))
          << result.output;
    }
    // Tested in both passes, but it is the linked one that gives it weight: the refusal may name
    // the directory, never the contents.
    EXPECT_FALSE(has(result.output, "hunter2")) << result.output;
  }
}

// A real read-only file system under the bulletins, where the machine lets
// the test mount one: found by the check without writing, and explained by
// the run on standard error.
TEST(CheckCommand, AReadOnlyFileSystemIsFoundAndExplained) {
  Board board;
  set_up(board, BulletinFolder{"BULLETIN", '/', true});
  const std::string bulletins = board.path("BULLETIN");
  // Binding the directory onto itself makes it a mount point of its own, which can then be made
  // read-only without touching the file system around it.
  if (mount(bulletins.c_str(), bulletins.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
  }
  // Linux ignores MS_RDONLY in the call that makes a bind mount, so a second call, a remount, is
  // needed to set it.
  const bool read_only =
      mount(nullptr, bulletins.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  // Inside this block the tests are EXPECT and not ASSERT: an ASSERT would return from the
  // function and leave the mount behind.
  if (read_only) {
    const Snapshot before = snapshot(board);
    const Board::Result checked = check(board);
    const CaughtRun ran = run_with_error_to_file(Launch(board.dir()));
    EXPECT_EQ(ran.result.exit_code, 70);
    EXPECT_EQ(checked.exit_code, 70);
    EXPECT_TRUE(has(checked.output,
                    "the run would end with Permission denied in module QUILMB10 "
                    "at address 0401:0000"))
        << checked.output;
    EXPECT_EQ(ran.error,
              "quilmb: BULLETIN/STATS.ANS: cannot replace: Read-only file system; mount the"
              " bulletins' file system writable (mount -o remount,rw on its mount point)\n");
    // The snapshot is from before both the check and the run, so this one comparison shows that
    // neither changed the board.
    EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
  }
  // Done before the skip below, which returns. MNT_DETACH takes the mount out of the tree at once,
  // even while something still uses it.
  umount2(bulletins.c_str(), MNT_DETACH);
  if (!read_only) GTEST_SKIP() << "the bind mount could not be made read-only";
}

// A terminal gets the same lines, no screen drawn, and no wait for a key.
TEST(CheckCommand, OnATerminalItWritesTheTextAndWaitsForNothing) {
  // No set_up here: the board has no QUILMB.CFG, and 53 is the status for that. The check reaches
  // its end although the test sends no key.
  Board board;
  std::vector<std::string> command = program_command();
  command.push_back("--check");
  // The session keeps the screen as the terminal would show it, so finding the report's first two
  // lines on rows 1 and 2 shows that they were written as plain text from the top.
  PtySession session({command, board.dir()});
  EXPECT_EQ(session.wait_for_exit(), 53);
  EXPECT_TRUE(session.row_text(1).starts_with("quilmb --check: what a run here would do"))
      << session.row_text(1);
  EXPECT_TRUE(session.row_text(2).starts_with("configuration QUILMB.CFG ")) << session.row_text(2);
}

TEST(CheckCommand, WarnsOfLineEndsAndNamesTheRunWouldShowOddly) {
  Board board;
  set_up(board);
  // LF ends in the middle: lines 2 and 3 run together into line 2.
  board.write("QUILMB.CFG", "Caf\xC3\xA9 " + std::string(50, 'N') +
                                "\r\nunused\nmore\r\n\r\nSTATS\r\ntop\r\nbottom\r\n");
  const Board::Result result = check(board);
  EXPECT_EQ(result.exit_code, 5) << result.output;
  // The bytes C3 and A9 are two separate characters in code page 437, U+251C and U+2310, and those
  // are what the warning shows the callers would see.
  for (const std::string part : {
           "  line 1: 56 bytes, ended by CR LF: \"Caf\\xC3\\xA9 NNN",
           "    warning: bytes that look like UTF-8: callers see the line as \"Caf\u251C\u2310 NNN",
           "    warning: the board name is over 50 bytes",
           "  line 2: 11 bytes, ended by CR LF: \"unused\\x0Amore\"\n    warning: LF line ends",
           // The name over 50 bytes stops the run once the title is laid out.
           "the run would end with Illegal function call in module QUILMB10 at address 040A:0003",
       }) {
    EXPECT_TRUE(has(result.output, part)) << part << "\nin:\n" << result.output;
  }
}

// What the run takes as it is but a sysop should hear of: a user file with
// no user, or with bytes over its last record; dates of digits that are no
// day of the calendar; and LF line ends, told without the warnings that only
// follow from them.
TEST(CheckCommand, WarnsOfWhatTheRunTakesAsItIs) {
  // Unlike the cases of EndsAsTheRunWouldAndWritesNothing, make changes a board that the loop has
  // already set up, and the exit status is written out, since most of these runs succeed.
  const struct Case {
    std::string what;
    std::function<void(const Board&)> make;
    int exit_code;
    std::vector<std::string> told;
    // Texts that would be false or misleading in this case, such as a warning that only follows
    // from another one already given.
    std::vector<std::string> not_told;
  } cases[] = {
      {"an empty user file",
       [](const Board& b) { b.write("USERS.DAT", ""); },
       0,
       {"  user count 0 ",
        "    360 and up: 0\n  warning: no user record: the bulletins would show no users (the"
        " first record is never counted)\n"},
       {}},
      {"1,000 bytes",
       [](const Board& b) {
         // Three records of 256 bytes are 768, and 232 more make 1,000: 1,000 / 256 is 3, with 232
         // bytes left over.
         b.write("USERS.DAT", users_file(3, {"12-20-26"}) + std::string(232, 'x'));
       },
       0,
       {"  warning: 1000 bytes are not a whole number of records of 256 bytes: the run counts 3"
        " records and leaves out the last 232 bytes\n"},
       {"no user record"}},
      {"13-45-99",
       [](const Board& b) {
         // Record 2 gets the first date, record 3 the second and record 4 the first again, so only
         // record 3 may be listed.
         b.write("USERS.DAT", users_file(4, {"12-20-26", "13-45-99"}));
       },
       0,
       {"  1 record has a date of digits that is no calendar date (a month of 00 or over 12, a"
        " day of 00 or past the month's end); the run counts each as it stands, months as 30"
        " days:\n    record 3: \"13-45-99\" read as month 13, day 45, year 99: counted in 360"
        " and up\n"},
       {"record 2:", "record 4:"}},
      {"LF line ends",
       [](const Board& b) {
         b.write("QUILMB.CFG", "The Quiet Harbour BBS\nunused\n\nSTATS\nWelcome, caller!\nbye\n");
       },
       62,
       {"    warning: LF line ends: only CR ends a line, so the whole file is this one line; save"
        " the file with CR LF line ends\n",
        "    quilmb: QUILMB.CFG: cannot read line 2: line 1 holds LF line ends"},
       {"the board name is over"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    set_up(board);
    c.make(board);
    const Board::Result result = check(board);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.output;
    for (const std::string& part : c.told) {
      EXPECT_TRUE(has(result.output, part)) << part << "\nin:\n" << result.output;
    }
    for (const std::string& part : c.not_told) {
      EXPECT_FALSE(has(result.output, part)) << part << "\nin:\n" << result.output;
    }
  }
}

TEST(CheckCommand, NamesResolveThroughAMappedDrive) {
  Board board;
  set_up(board);
  // The drive letter is given once in lower and once in upper case, and once without a backslash
  // after the colon; both names must lead into the mapped directory.
  board.write("QUILMB.CFG", config_with("B", "c:\\BBS\\", "C:STATS"));
  // The entries are in lower case while the names asked for are BBS and USERS.DAT, so each step
  // below the mapped directory has to be matched without regard to case.
  board.write("c/bbs/users.dat", read_file(board.path("USERS.DAT")));
  Launch launch(board.dir());
  launch.command.push_back("--check");
  launch.env = {"QUILMB_DRIVE_C=" + board.path("c")};
  const Board::Result result = run(launch);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_TRUE(
      has(result.output, "  resolves to \"" + board.path("c/bbs/users.dat") + "\": readable\n"))
      << result.output;
  // set_up left a STATS.ANS in the board's own directory, so "would be created" shows that the
  // name was looked up under the drive's directory and not there.
  EXPECT_TRUE(
      has(result.output, "  resolves to \"" + board.path("c/STATS.ANS") + "\": would be created\n"))
      << result.output;
}

TEST(CheckCommand, AnEmptyLine4NamesTheBulletinsDotAnsAndDotBbs) {
  Board board;
  set_up(board);
  // With nothing before the extension, the bulletins' names are the extensions alone, and the
  // check has to say so as well as resolve them.
  board.write("QUILMB.CFG", config_with("B", "", ""));
  const Board::Result result = check(board);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(has(result.output,
                  "line 4 is empty: the bulletins are \".ANS\" and \".BBS\" in this directory\n"
                  "bulletin \".ANS\"\n  resolves to \".ANS\": would be created\n"))
      << result.output;
}

TEST(CheckCommand, DatesThatAreNotDigitsAreListedWithWhatTheRunDoes) {
  Board board;
  set_up(board);
  // The eight dates go to records 2 to 9 in order, so the odd ones are in records 3, 4, 6, 7 and
  // 8. Blanks, letters and control bytes are read as 0 and counted; a % makes the piece no number
  // and stops the run.
  board.write("USERS.DAT", users_file(9, {"12-20-26", "        ", "ab-cd-ef", "12-20-26",
                                          "\x1b\a-01-26", "%1-01-26", "01-%2-26", "12-20-26"}));
  const Board::Result result = check(board);
  EXPECT_EQ(result.exit_code, 13);
  // The run stops at record 7, yet record 8 is listed too: the check goes on through the file, so
  // that all bad dates can be mended at once.
  for (const std::string part : {
           "  5 records have a date that is not three pairs of digits",
           "    record 3: \"        \" read as month 0, day 0, year 0: counted in 360 and up\n"
           "    record 4: \"ab-cd-ef\" read as month 0, day 0, year 0: counted in 360 and up\n"
           "    record 6: \"\\x1B\\x07-01-26\" read as month 0, day 1, year 26: counted in 360 and "
           "up\n",
           "    record 7: \"%1-01-26\" stops the run: Type mismatch\n",
           "    record 8: \"01-%2-26\" stops the run: Type mismatch\n",
           "  the run stops at record 7: Type mismatch\n",
           "quilmb: USERS.DAT: cannot read the date of record 7: a piece of \"%1-01-26\" is no"
           " number; mend the record",
       }) {
    EXPECT_TRUE(has(result.output, part)) << part << "\nin:\n" << result.output;
  }
}

TEST(CheckCommand, ManyBlankDatesAreCountedAndTheFirstFiveShown) {
  Board board;
  set_up(board);
  // One date for all gives 19 blank ones, in records 2 to 20. The first five are records 2 to 6,
  // so record 7 is the first that must not be shown.
  board.write("USERS.DAT", users_file(20, {"        "}));
  const Board::Result result = check(board);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(has(result.output,
                  "  19 records have a date that is not three pairs of digits; each"
                  " is read by the number-reading rule (blanks and letters read as"
                  " 0), the first 5:\n    record 2: "))
      << result.output;
  EXPECT_TRUE(has(result.output, "    record 6: ")) << result.output;
  EXPECT_FALSE(has(result.output, "    record 7: ")) << result.output;
  EXPECT_FALSE(has(result.output, "the run stops")) << result.output;
}

// The calls on a file of the board (the user file unless told) of a run,
// or of a check, on a board of these users, as the fault library traces
// them, sorted: the threads' order varies.
std::vector<std::string> user_file_calls(const std::string& users, bool checked,
                                         const std::vector<std::string>& env,
                                         const std::string& traced = "USERS.DAT") {
  Board board;
  set_up(board);
  board.write("USERS.DAT", users);
  // The trace lies beside the board's directory, not in it, so it is no entry of the board.
  const std::string trace = board.dir() + ".trace";
  Launch launch(board.dir(), true);
  if (checked) launch.command.push_back("--check");
  launch.env = env;
  launch.env.push_back("QUILMB_FAULT_TRACE=" + trace);
  // The result is left unused: a run or check that ends with an error has made its calls all the
  // same, and only those are compared.
  run(launch);
  std::vector<std::string> calls;
  std::ifstream lines(trace);
  // Each line of the trace is an operation and a file name parted by a blank, read as two words,
  // so the traced name must hold no blank itself.
  for (std::string op, file; lines >> op >> file;) {
    if (file == traced) calls.push_back(op);
  }
  std::filesystem::remove(trace);
  std::sort(calls.begin(), calls.end());
  return calls;
}

// The check opens the user file once, as the run does, and reads each of
// its blocks or windows once, as the run does, even past a date that stops
// the run: the dates it lists come from the same pass as the counts, and the
// path it shows from the same open. So does it QUILMB.CFG.
TEST(CheckCommand, ReadsTheUserFileOnceAsTheRunDoes) {
  constexpr std::size_t kRecords = 3 * 4096 + 5;  // blocks of 4,096 records, a part of one
  // The dates repeat through the file: a good one, a blank one, and one of digits that is no
  // calendar day. The check thus has both kinds to list, while the run meets nothing that stops
  // it.
  const std::string counted = users_file(kRecords, {"12-20-26", "        ", "02-31-25"});
  std::string stopping = counted;
  // Nine records come before record 10, so its date starts at 9 * 256 + 109 = 2413. The new date
  // is 8 bytes like the old one, which keeps all later records in place.
  stopping.replace(9 * 256 + 109, 8, "%1-01-26");  // record 10
  // The second pass has the fault library refuse the mapping, so that the file is read in blocks
  // instead; both ways must make equal calls for run and check.
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{}, std::vector<std::string>{"QUILMB_FAULT_NO_MAP=19"}}) {
    SCOPED_TRACE(env.empty() ? "mapped" : "read");
    const std::vector<std::string> ran = user_file_calls(counted, false, env);
    EXPECT_EQ(user_file_calls(counted, true, env), ran);
    // Compared with the run that reads to the end, not with one that stops at record 10: the check
    // has to read the whole file in spite of that date.
    EXPECT_EQ(user_file_calls(stopping, true, env), ran);
    EXPECT_EQ(user_file_calls(counted, true, env, "QUILMB.CFG"),
              user_file_calls(counted, false, env, "QUILMB.CFG"));
  }
}

// A read that fails after a date that stops the run: the run ends at the
// date, and the dates are not listed, since those past the read are unknown.
TEST(CheckCommand, AFailedReadPastADateThatStopsTheRunIsToldInsteadOfTheDates) {
  Board board;
  set_up(board);
  std::string users = users_file(3 * 4096 + 5, {"12-20-26", "        "});
  users.replace(9 * 256 + 109, 8, "%1-01-26");  // record 10
  board.write("USERS.DAT", users);
  Launch launch(board.dir(), true);
  launch.command.push_back("--check");
  // The failing offset, 8193 * 256, is where record 8194 begins. With blocks of 4,096 records
  // counted from record 2, that is the start of the third: 2 + 2 * 4096 = 8194. The mapping is
  // refused because only reading by pread can meet this fault.
  launch.env = {"QUILMB_FAULT_NO_MAP=19",      "QUILMB_FAULT_OP=pread",
                "QUILMB_FAULT_FILE=USERS.DAT", "QUILMB_FAULT_OFFSET=" + std::to_string(8193 * 256),
                "QUILMB_FAULT_CALL=1",         "QUILMB_FAULT_ERRNO=5"};
  const Board::Result result = run(launch);
  // Record 10 comes before record 8194, so its Type mismatch decides the status, 13, although the
  // device error is told as well.
  EXPECT_EQ(result.exit_code, 13);
  EXPECT_TRUE(
      has(result.output,
          "user file \"USERS.DAT\"\n"
          "  fails: Type mismatch in module QUILMB10 at address 0205:000A\n"
          "    quilmb: USERS.DAT: cannot read the date of record 10: a piece of \"%1-01-26\""))
      << result.output;
  // The part runs on into the bulletin's line, so it also shows that no list of dates stands
  // between the read error and the next section.
  EXPECT_TRUE(has(result.output,
                  "  fails: Device I/O error in module QUILMB10 at address 0204:2002\n"
                  "    quilmb: USERS.DAT: cannot read record 8194: Input/output error; the disk or"
                  " device failed: check it, and the system's log\n"
                  "bulletin \"STATS.ANS\"\n"))
      << result.output;
  EXPECT_TRUE(has(result.output,
                  "the run would end with Type mismatch in module QUILMB10 at"
                  " address 0205:000A; exit status 13\n"))
      << result.output;
}

}  // namespace
}  // namespace quilmb::testing
