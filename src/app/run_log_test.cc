/*
 * Checks the text a run leaves behind: log_line must give exactly one line for each outcome, and
 * journal_lines must put a priority before every line and nowhere else. The outcomes are built by
 * hand through taken and failed, so no board and no file is needed. Time and version are passed in
 * as strings, which lets the expected lines be written out whole. Hostile names come last: they
 * must come out escaped and cut to rt::kLineBound.
 */
#include "app/run_log.h"

#include <gtest/gtest.h>

#include <string>

#include "rt/error.h"
#include "rt/report.h"
#include "rt/safe_text.h"
#include "run/outcome.h"
#include "stats/age_stats.h"
#include "system/identity.h"

namespace quilmb::app {
namespace {

// A run that is whom it stays: as root's run that became user, or as it
// started.
system::BoardUser taken(std::string user) {
  system::BoardUser board_user;
  // Read before the move below, which leaves the name in no state to be asked.
  board_user.became = !user.empty();
  board_user.name = std::move(user);
  return board_user;
}

run::RunOutcome failed(rt::RunError error, std::string board_user = "") {
  run::RunOutcome outcome;
  outcome.board_user = taken(std::move(board_user));
  outcome.failure = std::move(error);
  return outcome;
}

TEST(RunLog, TheLineTellsTheOutcomeOnOneLine) {
  run::RunOutcome succeeded;
  succeeded.board_user = taken("");
  stats::AgeStats counts;
  counts.user_count = 192;  // the first record is never counted
  // 150 + 41 = 191, the same as 192 less the first record, so the fixture agrees with itself and
  // with the 191 the lines show.
  counts.class_count[0] = 150;
  counts.class_count[12] = 41;
  succeeded.counts = counts;
  succeeded.bulletins_made = {"STATS.ANS", "STATS.BBS"};
  run::RunOutcome as_bbs = succeeded;
  as_bbs.board_user = taken("bbs");
  // A bulletin's name is the configuration's bytes: nothing in it may break the line.
  run::RunOutcome odd_name = succeeded;
  // T is no hex digit, so the escape ends at 82; a letter from A to F there would be taken into
  // it. A single name also shows the line without its "and".
  odd_name.bulletins_made = {"\x82T.ANS"};
  // The first run, and one that found only the plain bulletin there.
  run::RunOutcome first = succeeded;
  first.bulletins_created = {"STATS.ANS", "STATS.BBS"};
  run::RunOutcome ansi_new = succeeded;
  // bulletins_made still holds both names; being in bulletins_created as well is what turns a
  // name's verb from replaced to created.
  ansi_new.bulletins_created = {"STATS.ANS"};

  rt::RunError missing(rt::kFileNotFound, rt::Operation::kOpen);
  missing.at_stage(rt::Stage::kScan);
  missing.about_file("USERS.DAT");
  // The LF inside the reason would end the log line early if it were written as it is.
  missing.because("No such file or directory\nx");

  const struct {
    std::string what;
    run::RunOutcome outcome;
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
    EXPECT_EQ(log_line("2026-12-22 04:30:00", "1.0", c.outcome), c.line) << c.what;
  }

  const std::string line = log_line("2026-12-22 04:30:00", "1.0", failed(missing, "bbs"));
  EXPECT_TRUE(
      line.starts_with("2026-12-22 04:30:00 quilmb 1.0 as bbs: File not found in module "
                       "QUILMB10 at address 0201:0000, exit 53; USERS.DAT: "))
      << line;
  // The first LF is also the last byte, so there is exactly one, and it ends the line.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  EXPECT_NE(line.find("No such file or directory\\x0Ax"), std::string::npos) << line;
}

TEST(Journal, EveryLineGetsThePriorityAndTheUserTheRunBecame) {
  EXPECT_EQ(journal_lines("quilmb: a\nquilmb: b\n", "<3>", ""), "<3>quilmb: a\n<3>quilmb: b\n");
  EXPECT_EQ(journal_lines("quilmb: X.ANS: cannot replace\n", "<3>", "bbs"),
            "<3>quilmb: as bbs: X.ANS: cannot replace\n");
  // No lines in, nothing out: a priority alone would be an empty record.
  EXPECT_EQ(journal_lines("", "<4>", "bbs"), "");
}

// A name of line 4 made to forge a record: longer than the journal's
// LineMax, so that it would split the line, with a priority where it would.
TEST(Journal, NoLineCarriesAPriorityButAtItsStartOrPassesTheBound) {
  rt::RunError forged(rt::kBadFileName, rt::Operation::kOpen);
  // Shown escaped, the filler takes four characters a byte, 12282 * 4 = 49128, which pushes the
  // forged priority far into the line. The name ends in a second < and digit.
  forged.at_stage(rt::Stage::kAnsiBulletin)
      .about_file("A" + std::string(12282, '\xFF') + "<0>FORGED<1")
      .because("File name too long");
  const std::string lines =
      rt::explanation_text(forged) + "quilmb: <0>x <7> <a <" + std::string(2000, '9') + "\n";
  // The second user name carries a priority itself; it is joined to the text before the escaping,
  // so it must come out escaped too.
  for (const std::string board_user : {"", "<2>bbs"}) {
    SCOPED_TRACE(board_user);
    const std::string written = journal_lines(lines, "<3>", board_user);
    // A view into written, which therefore has to stay alive and unchanged through the loop.
    std::string_view journal = written;
    ASSERT_TRUE(journal.ends_with('\n'));
    int count = 0;
    while (!journal.empty()) {
      // The LF belongs to the line. Were there none, npos + 1 would be 0, the line empty and the
      // loop endless; the assertion above rules that out.
      const std::string_view line = journal.substr(0, journal.find('\n') + 1);
      journal.remove_prefix(line.size());
      ++count;
      EXPECT_LE(line.size(), rt::kLineBound) << line;
      EXPECT_TRUE(line.starts_with("<3>quilmb: ")) << line;
      // The search starts at 1 to pass over the line's own priority at 0.
      for (std::size_t at = line.find('<', 1); at != std::string_view::npos;
           at = line.find('<', at + 1)) {
        // at + 1 is in range, since the line ends with LF and not with the < just found.
        EXPECT_FALSE(line[at + 1] >= '0' && line[at + 1] <= '9') << line.substr(at, 20);
      }
    }
    EXPECT_EQ(count, 2);
  }
  // Only a < before a digit is escaped: <0 becomes \x3C0, while <x stays as it is.
  EXPECT_EQ(journal_lines("quilmb: a <0> b <x\n", "<6>", ""), "<6>quilmb: a \\x3C0> b <x\n");
}

TEST(RunLog, ALineIsBoundedWhateverTheNamesHold) {
  run::RunOutcome succeeded;
  succeeded.board_user = taken("");
  // Each name is 32771 bytes even before its escapes are counted.
  succeeded.bulletins_made = {std::string(32767, '\xFF') + ".ANS",
                              std::string(32767, 'B') + ".BBS"};
  rt::RunError refused(rt::kBadFileName, rt::Operation::kOpen);
  refused.at_stage(rt::Stage::kAnsiBulletin).about_file(std::string(32767, '\xFF') + ".ANS");
  for (const run::RunOutcome& outcome : {succeeded, failed(refused, std::string(5000, 'u'))}) {
    const std::string line = log_line("2026-12-22 04:30:00", "1.0", outcome);
    EXPECT_LE(line.size(), rt::kLineBound);
    // Cutting must keep the LF, or the next run's line would join this one.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_TRUE(line.starts_with("2026-12-22 04:30:00 quilmb 1.0")) << line;
  }
}

}  // namespace
}  // namespace quilmb::app
