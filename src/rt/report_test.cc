#include "rt/report.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rt/command_argument.h"
#include "rt/error.h"

namespace quilmb::rt {
namespace {

// insert reports false for a duplicate. A second row for the same explanation could not be
// reached, since the lookup stops at the first, and a row for kNone would displace the plain line.
TEST(Explanation, TheRowsAreNamedOnceAndTheLinesFilledIn) {
  std::set<std::string_view> names;
  std::set<Explanation> explanations;
  for (const ExplanationRow& row : explanation_rows()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_TRUE(explanations.insert(row.explanation).second) << row.name;
    EXPECT_NE(row.explanation, Explanation::kNone);
    EXPECT_FALSE(row.exits.empty()) << row.name;
    EXPECT_FALSE(row.line.empty()) << row.name;
  }
}

// The row the failure's number and place call for when its site chose none,
// and the words of the action.
TEST(Explanation, ARowByTheNumberAndPlaceAndTheActionByWhatTheRunDid) {
  RunError missing(kFileNotFound, Operation::kOpen);
  missing.at_stage(Stage::kConfig).about_file("QUILMB.CFG").because("No such file or directory");
  EXPECT_EQ(explanation_of(missing), Explanation::kConfigMissing);
  // The command after "as in" is the platform's (cd /d on Windows).
  EXPECT_TRUE(explanation_text(missing).starts_with(
      "quilmb: QUILMB.CFG: cannot open: No such file or directory; run quilmb in the board's"
      " directory, where QUILMB.CFG is: change to it first, as in cd "));

  // A bulletin that does not exist is created, one that does is replaced, and
  // one not known either way is said to be either; the first site that knows
  // tells.
  RunError refused(kPathFileAccessError, Operation::kOpen);
  refused.at_stage(Stage::kAnsiBulletin).about_file("STATS.ANS").because("Permission denied");
  EXPECT_EQ(explanation_of(refused), Explanation::kWriteRefused);
  EXPECT_TRUE(explanation_text(refused).starts_with(
      "quilmb: STATS.ANS: cannot create or replace: "));
  RunError replaced = refused;
  replaced.knowing_file_exists(true);
  EXPECT_TRUE(explanation_text(replaced).starts_with("quilmb: STATS.ANS: cannot replace: "));
  RunError created = refused;
  created.knowing_file_exists(false).knowing_file_exists(true);
  EXPECT_TRUE(explanation_text(created).starts_with("quilmb: STATS.ANS: cannot create: "));

  RunError read(kPathFileAccessError, Operation::kOpen);
  read.at_stage(Stage::kScan);
  EXPECT_EQ(explanation_of(read), Explanation::kReadRefused);

  // The detail is cut to FFFF.
  RunError far(kTypeMismatch, Operation::kDatePiece, 70000);
  far.explained_as(Explanation::kDateRefused, {{"date", "%1-01-26"}});
  EXPECT_TRUE(explanation_text(far).starts_with(
      "quilmb: cannot read the date of record 65535 or later: a piece of \"%1-01-26\""));
}

TEST(Explanation, TheSitesRowAndFactsStandAndTheFirstOneWins) {
  RunError error(kPathNotFound, Operation::kOpen);
  error.at_stage(Stage::kPlainBulletin).about_file("BULLETIN\\STATS.BBS");
  error.explained_as(Explanation::kDirectoryMissing, {{"dir", "BULLETIN"}});
  error.explained_as(Explanation::kPathRefused);
  error.knowing_file_exists(false);
  // mkdir -p on Linux, mkdir on Windows.
  const std::string text = explanation_text(error);
  EXPECT_TRUE(text.starts_with("quilmb: BULLETIN\\STATS.BBS: cannot create: the directory BULLETIN"
                               " does not exist; create it (mkdir "));
  EXPECT_TRUE(text.ends_with(" BULLETIN), or correct line 4 of QUILMB.CFG\n"));
}

// A name shows as it is in the words and quoted in the command; a name that
// holds a {name} of the table is no more than its bytes.
TEST(Explanation, ANameIsQuotedInTheCommandAndShownAsItIsElsewhere) {
  RunError error(kPathNotFound, Operation::kOpen);
  error.at_stage(Stage::kPlainBulletin).about_file("{reason}/STATS.BBS");
  error.explained_as(Explanation::kDirectoryMissing, {{"dir", "x $(touch X) {n}"}});
  const std::string text = explanation_text(error);
  EXPECT_TRUE(
      text.starts_with("quilmb: {reason}/STATS.BBS: cannot create or replace: the"
                       " directory x $(touch X) {n} does not exist; create it (mkdir "))
      << text;
  // Quoted for the row's shell: Windows' where the build has its form of the row.
  CommandShell shell = CommandShell::kPosix;
  for (const ExplanationRow& row : explanation_rows()) {
    if (row.explanation == Explanation::kDirectoryMissing) shell = row.shell;
  }
  const std::string command = shell == CommandShell::kPosix ? "(mkdir -p 'x $(touch X) {n}'"
                                                            : "(mkdir \"x $(touch X) {n}\"";
  EXPECT_NE(text.find(command), std::string::npos) << text;
}

// kClassShare has no action wording, so neither the operation nor the detail 3 appears. Without a
// reason the error's message stands in; once given, the reason replaces it.
TEST(Explanation, AFailureOfNoRowSaysWhatTheSystemSaid) {
  RunError error(kDivisionByZero, Operation::kClassShare, 3);
  EXPECT_EQ(explanation_of(error), Explanation::kNone);
  EXPECT_EQ(explanation_text(error), "quilmb: Division by zero\n");
  error.about_file("X").because("words");
  EXPECT_EQ(explanation_text(error), "quilmb: X: words\n");
}

TEST(Explanation, ControlBytesInNamesReasonsAndFactsAreShownAsHex) {
  RunError error(kBadFileName, Operation::kOpen);
  error.at_stage(Stage::kAnsiBulletin)
      .about_file("ST\x1b[2JATS\xC3\xA9.ANS")
      .explained_as(Explanation::kNameForbiddenByte, {{"byte", "'\x1b'"}});
  EXPECT_EQ(explanation_text(error),
            "quilmb: ST\\x1B[2JATS\\xC3\\xA9.ANS: the name holds '\\x1B', which no DOS name"
            " holds; take it out of line 4 of QUILMB.CFG\n");
  RunError reason(kIllegalFunctionCall, Operation::kConsole);
  reason.because("a\nb");
  EXPECT_EQ(explanation_text(reason), "quilmb: a\\x0Ab\n");
}

// The code nearest the failure speaks first; callers further out may add a name or reason without
// overwriting it.
TEST(Explanation, TheInnermostNameAndReasonStand) {
  RunError error(kFileNotFound);
  error.because("No such file or directory");
  error.about_file("inner").about_file("outer").because("later words");
  EXPECT_EQ(error.file_name(), "inner");
  EXPECT_EQ(error.reason(), "No such file or directory");
}

// The backslash is printable ASCII and passes through safe_text unchanged, so DOS paths stay
// readable.
TEST(Explanation, AWarningNamesItsFile) {
  EXPECT_EQ(warning_text(Explanation::kUsersNone, "DATA\\USERS.DAT"),
            "quilmb: DATA\\USERS.DAT: warning: no user record, so the bulletins show no users;"
            " check that line 3 of QUILMB.CFG names the board's user file\n");
}

}  // namespace
}  // namespace quilmb::rt
