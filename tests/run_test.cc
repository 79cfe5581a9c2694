// Whole runs of build/quilmb on temporary boards, with the clock set, output
// compared byte for byte with bulletins worked out by hand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "board.h"
#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

const std::string kBoardName = "The Quiet Harbour BBS";

std::string expected(const std::string& name) {
  return cp437_from_utf8(read_file(std::string(QUILMB_TEST_DATA) + "/" + name));
}

std::string board_config(const std::string& users_path = "", const std::string& base = "STATS") {
  return config_text({kBoardName, "unused", users_path, base, "Welcome, caller!", "See you soon."});
}

// Record 1 is never read and a partial last record is ignored, so both carry
// a date that would stop the scan.
std::string seventeen_users() {
  std::string users = user_record("%%-%%-%%");
  for (const char* date : {"12-22-26", "12-21-26", "12-10-26", "11-30-26", "12-25-26", "12/15/26",
                           "11-23-26", "12-01-26",                          // class 1
                           "11-22-26", "11-01-26", "10-25-26", "11-10-26",  // class 2
                           "10-22-26", "09-25-26",                          // class 3
                           "09-01-26",                                      // class 4
                           "06-15-98"}) {                                   // class 13
    users += user_record(date);
  }
  return users + user_record("%%-%%-%%").substr(0, 120);
}

// Redirected standard output: the banner line and the six lines of each
// display state drawn, as far as the run got.
std::string progress_lines(int states, const std::string& base = "STATS") {
  std::string out = " Quillomanterbrisk v1.0  Oskadun Software \r\n";
  for (int s = 1; s <= states; ++s) {
    for (const std::string& text : {std::string("Reading USERS.DAT"), "Generating " + base + ".ANS",
                                    "Generating " + base + ".BBS"}) {
      out += "\xFE\r\n" + text + "\r\n";
    }
  }
  return out;
}

std::string report(const std::string& message) {
  return "\r\n" + message + " in module QUILMB10 at address ";
}

TEST(Run, SeventeenRecordBoardByteForByte) {
  Board board;
  const std::string config = board_config();
  const std::string users = seventeen_users();
  board.write("QUILMB.CFG", config);
  board.write("USERS.DAT", users);
  const auto result = board.run();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, expected("seventeen.out.txt"));
  EXPECT_EQ(board.read("STATS.BBS"), expected("seventeen.bbs.txt"));
  EXPECT_EQ(board.read("STATS.ANS"), expected("seventeen.ans.txt"));
  EXPECT_EQ(board.read("QUILMB.CFG"), config);
  EXPECT_EQ(board.read("USERS.DAT"), users);
  EXPECT_EQ(board.entries(), (std::vector<std::string>{"QUILMB.CFG", "STATS.ANS", "STATS.BBS", "USERS.DAT"}));
}

TEST(Run, OldBulletinsAreReplacedKeepingTheirModeAndLinks) {
  if (program_is_windows()) GTEST_SKIP() << "permission bits and symbolic links are POSIX's";
  Board board;
  board.write("QUILMB.CFG", board_config("", "out/STATS"));
  board.write("USERS.DAT", seventeen_users());
  board.write("out/STATS.ANS", "old ansi");
  board.write("real/plain.txt", "old plain");
  ASSERT_EQ(chmod(board.path("out/STATS.ANS").c_str(), 0640), 0);
  ASSERT_EQ(symlink("../real/plain.txt", board.path("out/STATS.BBS").c_str()), 0);
  ASSERT_EQ(board.run().exit_code, 0);
  struct stat info;
  ASSERT_EQ(stat(board.path("out/STATS.ANS").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(board.read("out/STATS.ANS"), expected("seventeen.ans.txt"));
  ASSERT_EQ(lstat(board.path("out/STATS.BBS").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(board.read("real/plain.txt"), expected("seventeen.bbs.txt"));
}

TEST(Run, NamesAreMatchedWithoutRegardToCase) {
  {
    Board board;
    board.write("quilmb.cfg", board_config("Data\\", "bull\\Stats"));
    board.write("data/Users.dat", seventeen_users());
    board.write("Bull/stats.ans", "old");
    const auto result = board.run();
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(board.read("Bull/stats.ans"), expected("seventeen.ans.txt"));
    EXPECT_EQ(board.read("Bull/Stats.BBS"), expected("seventeen.bbs.txt"));  // new: as written
    EXPECT_EQ(board.entries(), (std::vector<std::string>{"Bull", "Bull/Stats.BBS", "Bull/stats.ans",
                                                         "data", "data/Users.dat", "quilmb.cfg"}));
  }
  {
    // Every name in lower case on the disk, as a board copied from DOS often has them.
    Board board;
    board.write("quilmb.cfg", board_config("DATA\\"));
    board.write("data/users.dat", seventeen_users());
    board.write("stats.ans", "old");
    board.write("stats.bbs", "old");
    const auto result = board.run();
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(board.read("stats.ans"), expected("seventeen.ans.txt"));
    EXPECT_EQ(board.read("stats.bbs"), expected("seventeen.bbs.txt"));
    EXPECT_EQ(board.entries(), (std::vector<std::string>{"data", "data/users.dat", "quilmb.cfg",
                                                         "stats.ans", "stats.bbs"}));
  }
}

TEST(Run, UserCountOfZeroOrOneWritesEmptyCharts) {
  for (std::size_t length : {0, 511}) {
    Board board;
    board.write("QUILMB.CFG", board_config());
    board.write("USERS.DAT", std::string(length, 'x'));
    const auto result = board.run();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, progress_lines(3) + "\xFE\r\n");
    const std::string plain = board.read("STATS.BBS");
    EXPECT_EQ(plain.find("\xDF"), std::string::npos);
    EXPECT_NE(plain.find(" \xB3   360 and up   \xB3     0 \xB3   0.0% "), std::string::npos);
  }
}

// A failure ends the run with its report, its exit code and the display in
// the state of the stage that failed; nothing is lost.
TEST(Run, FailuresReportAndLoseNothing) {
  const std::string users = seventeen_users();
  const struct Case {
    std::string what;
    std::string config;  // empty: no QUILMB.CFG at all
    std::string users_name;
    std::string users;
    std::string message;
    int states;  // display states drawn before the failure
    std::string place;
    std::string base = "STATS";  // of the bulletins, as the config names it
  } cases[] = {
      {"missing config", "", "USERS.DAT", users, "File not found", 0, "0101:0000"},
      {"empty config", "\x1a", "USERS.DAT", users, "Input past end of file", 0, "0102:0001"},
      {"one empty line", "\r\n", "USERS.DAT", users, "Input past end of file", 0, "0102:0002"},
      {"lone LF line ends", "a\nb\nc\nSTATS\ne\nf\n", "USERS.DAT", users, "Input past end of file", 0,
       "0102:0002"},
      {"five lines", config_text({"a", "b", "", "STATS", "e"}), "USERS.DAT", users,
       "Input past end of file", 0, "0102:0006"},
      {"Ctrl-Z in line 3", "a\r\nb\r\n\x1a\r\nSTATS\r\ne\r\nf\r\n", "USERS.DAT", users,
       "Input past end of file", 0, "0102:0003"},
      {"missing user file", board_config(), "", "", "File not found", 1, "0201:0000"},
      {"missing user directory", board_config("nowhere/"), "USERS.DAT", users, "Path not found", 1,
       "0201:0000"},
      {"bad byte in users path", board_config("a+b/"), "USERS.DAT", users, "Bad file name", 1,
       "0201:0000"},
      // No system has a drive Q:; on Windows a drive letter is the system's own.
      {"drive without a separator", board_config("Q:BBS"), "USERS.DAT", users,
       "Device unavailable", 1, "0201:0000"},
      {"drive with a separator", board_config("Q:\\BBS\\"), "USERS.DAT", users, "Path not found",
       1, "0201:0000"},
      {"directory as user file", board_config("", "STATS"), "USERS.DAT/x", "", "Path/File access error",
       1, "0201:0000"},
      {"% in a date piece", board_config(), "USERS.DAT", user_record("") + user_record("12-%2-26"),
       "Type mismatch", 1, "0205:0002"},
      {"missing bulletin directory", board_config("", "nowhere\\STATS"), "USERS.DAT", users,
       "Path not found", 2, "0401:0000", "nowhere\\STATS"},
      {"bad byte in bulletin base", board_config("", "ST;ATS"), "USERS.DAT", users, "Bad file name", 2,
       "0401:0000", "ST;ATS"},
      {"another bad byte in bulletin base", board_config("", "ST|ATS"), "USERS.DAT", users,
       "Bad file name", 2, "0401:0000", "ST|ATS"},
      {"board name over 50 bytes",
       config_text({std::string(51, 'N'), "", "", "STATS", "top", "bottom"}), "USERS.DAT", users,
       "Illegal function call", 2, "040A:0003"},
  };
  const std::map<std::string, int> exit_codes = {
      {"Illegal function call", 5}, {"Type mismatch", 13},       {"File not found", 53},
      {"Input past end of file", 62}, {"Bad file name", 64},     {"Device unavailable", 68},
      {"Path/File access error", 75}, {"Path not found", 76}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    if (!c.config.empty()) board.write("QUILMB.CFG", c.config);
    if (!c.users_name.empty()) board.write(c.users_name, c.users);
    const std::string ans = c.base + ".ANS", bbs = c.base + ".BBS";
    const bool old_bulletins = c.base == "STATS";  // where the board can hold them
    if (old_bulletins) {
      board.write(ans, "old ansi");
      board.write(bbs, "old plain");
    }
    const auto before = board.entries();
    const auto result = board.run();
    EXPECT_EQ(result.exit_code, exit_codes.at(c.message));
    const std::string line = progress_lines(c.states, c.base) + report(c.message) + c.place + "\r\n";
    EXPECT_EQ(result.output, line);
    EXPECT_EQ(board.entries(), before);
    if (!c.config.empty()) {
      EXPECT_EQ(board.read("QUILMB.CFG"), c.config);
    }
    if (old_bulletins) {
      EXPECT_EQ(board.read(ans), "old ansi");
      EXPECT_EQ(board.read(bbs), "old plain");
    }
  }
}

TEST(Run, ReadOnlyBulletinIsLeftAsItIs) {
  Board board;
  board.write("QUILMB.CFG", board_config());
  board.write("USERS.DAT", seventeen_users());
  board.write("STATS.BBS", "old plain");
  ASSERT_EQ(chmod(board.path("STATS.BBS").c_str(), 0444), 0);
  const auto result = board.run();
  EXPECT_EQ(result.exit_code, 75);
  EXPECT_EQ(result.output, progress_lines(3) + report("Path/File access error") + "0501:0000\r\n");
  EXPECT_EQ(board.read("STATS.ANS"), expected("seventeen.ans.txt"));  // written before
  EXPECT_EQ(board.read("STATS.BBS"), "old plain");
  EXPECT_EQ(board.entries(), (std::vector<std::string>{"QUILMB.CFG", "STATS.ANS", "STATS.BBS", "USERS.DAT"}));
}

TEST(Run, TurnOfTheCentury) {
  // On 1 January 2000 a call of 31 December 1999 is 5 days old.
  Board board;
  board.write("QUILMB.CFG", board_config());
  board.write("USERS.DAT", user_record("") + user_record("12-31-99") + user_record("06-15-98"));
  ASSERT_EQ(board.run("2000-01-01 08:00:00").exit_code, 0);
  const std::string plain = board.read("STATS.BBS");
  EXPECT_NE(plain.find("\xB3  less than 30  \xB3     1 \xB3  33.3% "), std::string::npos);
  EXPECT_NE(plain.find("\xB3   360 and up   \xB3     1 \xB3  33.3% "), std::string::npos);
}

TEST(Run, AUserFileOf4GiBAndARecordHoldsMoreRecordsThanASingleCounts) {
  // 16,777,217 records of NUL bytes (a sparse file): the scan stops at record
  // 16,777,216, and the class of its 16,777,215 users is too wide for the
  // bulletin.
  Board board;
  board.write("QUILMB.CFG", board_config());
  const std::string refused = board.sparse_file_refused("USERS.DAT", (16777216LL + 1) * 256);
  if (!refused.empty()) GTEST_SKIP() << refused;
  const auto result = board.run();
  EXPECT_EQ(result.exit_code, 5);
  EXPECT_EQ(result.output, progress_lines(2) + report("Illegal function call") + "040A:0013\r\n");
}

// Sparse files far beyond any board's, each ended by its report as soon as
// the bounded work is done, the old bulletins kept: a QUILMB.CFG of 4 TiB
// whose six lines stand at its end (1 MiB of NUL bytes is all that is read),
// and a USERS.DAT of 1 TiB (records 2 to 16,777,216 are all that is scanned).
// A run that went on for hours would meet the test's time limit in ctest.
TEST(Run, SparseFilesOf4TiBAnd1TiBEndWithTheirReport) {
  const struct {
    std::string what;
    std::string file;
    std::uint64_t length;
    std::string tail;  // written at the end
    int exit_code;
    std::string message;
    std::string place;
    int states;  // display states drawn before the failure
  } cases[] = {
      {"QUILMB.CFG of 4 TiB", "QUILMB.CFG", std::uint64_t{4} << 40, board_config(), 14,
       "Out of string space", "0102:0001", 0},
      {"USERS.DAT of 1 TiB", "USERS.DAT", std::uint64_t{1} << 40, "", 5, "Illegal function call",
       "040A:0013", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.write("QUILMB.CFG", board_config());
    board.write("USERS.DAT", seventeen_users());
    board.write("STATS.ANS", "old ansi");
    board.write("STATS.BBS", "old plain");
    board.write(c.file, "");
    const std::string refused = board.sparse_file_refused(c.file, c.length - c.tail.size());
    if (!refused.empty()) GTEST_SKIP() << refused;
    std::ofstream(board.path(c.file), std::ios::binary | std::ios::app) << c.tail;
    const Board::Result result = run(Launch(board.dir()));
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.output, progress_lines(c.states) + report(c.message) + c.place + "\r\n");
    EXPECT_EQ(board.read("STATS.ANS"), "old ansi");
    EXPECT_EQ(board.read("STATS.BBS"), "old plain");
  }
}

TEST(Run, CtrlCDoesNotInterruptTheRun) {
  if (program_is_windows()) GTEST_SKIP() << "a console's Ctrl-C is no signal";
  // The fault library stops the run right after it opens QUILMB.CFG; SIGINT
  // arrives there.
  Board board;
  board.write("QUILMB.CFG", board_config());
  board.write("USERS.DAT", seventeen_users());
  Launch launch(board.dir(), true);
  launch.env = stop_after({"open", "QUILMB.CFG"});
  Child child(launch);
  ASSERT_TRUE(child.wait_until_stopped());
  child.send(SIGINT);
  child.send(SIGCONT);
  EXPECT_EQ(child.finish().exit_code, 0);
  EXPECT_EQ(board.read("STATS.BBS"), expected("seventeen.bbs.txt"));
  EXPECT_EQ(board.read("STATS.ANS"), expected("seventeen.ans.txt"));
}

}  // namespace
}  // namespace quilmb::testing
