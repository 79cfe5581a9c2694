#include "app/run_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rt/error.h"

namespace quilmb::app {
namespace {

RunEnd failed(rt::RunError error, std::string board_user = "") {
  RunEnd end;
  end.exit_code = error.number();
  end.error = std::move(error);
  end.facts.identity_settled = true;
  end.facts.board_user = std::move(board_user);
  return end;
}

TEST(RunLog, TheLineTellsTheOutcomeOnOneLine) {
  RunEnd succeeded;
  succeeded.facts.users_counted = 191;
  succeeded.facts.bulletins_replaced = {"STATS.ANS", "STATS.BBS"};
  RunEnd as_bbs = succeeded;
  as_bbs.facts.board_user = "bbs";
  // A bulletin's name is the configuration's bytes: nothing in it may break the line.
  RunEnd odd_name = succeeded;
  odd_name.facts.bulletins_replaced = {"\x82T.ANS"};

  rt::RunError missing(rt::kFileNotFound, rt::Operation::kOpen);
  missing.at_stage(rt::Stage::kScan);
  missing.about_file("USERS.DAT");
  missing.because("No such file or directory\nx");

  const struct {
    std::string what;
    RunEnd end;
    std::string line;
  } cases[] = {
      {"success", succeeded,
       "2026-12-22 04:30:00 quilmb 1.0: 191 users counted; STATS.ANS and STATS.BBS replaced\n"},
      {"root's run as bbs", as_bbs,
       "2026-12-22 04:30:00 quilmb 1.0 as bbs: 191 users counted; STATS.ANS and STATS.BBS "
       "replaced\n"},
      {"an odd name", odd_name,
       "2026-12-22 04:30:00 quilmb 1.0: 191 users counted; \\x82T.ANS replaced\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(log_line("2026-12-22 04:30:00", "1.0", c.end), c.line) << c.what;
  }

  const std::string line = log_line("2026-12-22 04:30:00", "1.0", failed(missing, "bbs"));
  EXPECT_TRUE(
      line.starts_with("2026-12-22 04:30:00 quilmb 1.0 as bbs: File not found in module "
                       "QUILMB10 at address 0201:0000, exit 53; USERS.DAT: "))
      << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  EXPECT_NE(line.find("No such file or directory\\x0Ax"), std::string::npos) << line;
}

// The files the log may not be, named as soon as the lines that name them
// are read, and through lines that LF alone ends.
TEST(RunLog, TheRunsFilesAreNamedFromTheLineThatNamesThem) {
  const std::vector<std::string> config_only = {"QUILMB.CFG"};
  const std::vector<std::string> with_users = {"QUILMB.CFG", "C:\\BBS\\USERS.DAT"};
  const std::vector<std::string> all = {"QUILMB.CFG", "C:\\BBS\\USERS.DAT", "BULL.ANS", "BULL.BBS"};
  const struct {
    std::string what;
    std::vector<std::string> lines;
    std::vector<std::string> files;
  } cases[] = {
      {"nothing read", {}, config_only},
      {"two lines", {"My BBS", "x"}, config_only},
      {"three lines", {"My BBS", "x", "C:\\BBS\\"}, with_users},
      {"five lines", {"My BBS", "x", "C:\\BBS\\", "BULL", "top"}, all},
      {"LF line ends, read as one line",
       {"My BBS\nx\nC:\\BBS\\\nBULL\ntop\nbottom\n"},
       {"QUILMB.CFG", "C:\\BBS\\USERS.DAT", "BULL.ANS", "BULL.BBS"}},
      {"an LF in line 1 of CR LF lines",
       {"My\nBBS", "x", "C:\\BBS\\", "BULL"},
       {"QUILMB.CFG", "xUSERS.DAT", "C:\\BBS\\USERS.DAT", "C:\\BBS\\.ANS", "C:\\BBS\\.BBS",
        "BULL.ANS", "BULL.BBS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> files = run_files_named(c.lines);
    std::vector<std::string> expected = c.files;
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
  }
}

TEST(Journal, EveryLineGetsThePriorityAndTheUserTheRunBecame) {
  EXPECT_EQ(journal_lines("quilmb: a\nquilmb: b\n", "<3>", ""), "<3>quilmb: a\n<3>quilmb: b\n");
  EXPECT_EQ(journal_lines("quilmb: X.ANS: cannot replace\n", "<3>", "bbs"),
            "<3>quilmb: as bbs: X.ANS: cannot replace\n");
  EXPECT_EQ(journal_lines("", "<4>", "bbs"), "");
}

}  // namespace
}  // namespace quilmb::app
