#include "app/run_log.h"

#include <gtest/gtest.h>

#include <string>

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
  succeeded.facts.bulletins = {{"STATS.ANS"}, {"STATS.BBS"}};
  RunEnd as_bbs = succeeded;
  as_bbs.facts.board_user = "bbs";
  // A bulletin's name is the configuration's bytes: nothing in it may break the line.
  RunEnd odd_name = succeeded;
  odd_name.facts.bulletins = {{"\x82T.ANS"}};
  // The first run, and one that found only the plain bulletin there.
  RunEnd first = succeeded;
  for (auto& bulletin : first.facts.bulletins) bulletin.placed = system::Placed::kCreated;
  RunEnd ansi_new = succeeded;
  ansi_new.facts.bulletins[0].placed = system::Placed::kCreated;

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
      {"the first run", first,
       "2026-12-22 04:30:00 quilmb 1.0: 191 users counted; STATS.ANS and STATS.BBS created\n"},
      {"a new ANSI bulletin beside an old plain one", ansi_new,
       "2026-12-22 04:30:00 quilmb 1.0: 191 users counted; STATS.ANS created and STATS.BBS "
       "replaced\n"},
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

TEST(Journal, EveryLineGetsThePriorityAndTheUserTheRunBecame) {
  EXPECT_EQ(journal_lines("quilmb: a\nquilmb: b\n", "<3>", ""), "<3>quilmb: a\n<3>quilmb: b\n");
  EXPECT_EQ(journal_lines("quilmb: X.ANS: cannot replace\n", "<3>", "bbs"),
            "<3>quilmb: as bbs: X.ANS: cannot replace\n");
  EXPECT_EQ(journal_lines("", "<4>", "bbs"), "");
}

}  // namespace
}  // namespace quilmb::app
