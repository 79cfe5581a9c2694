#include "rt/report.h"

#include <gtest/gtest.h>

#include "rt/error.h"

namespace quilmb::rt {
namespace {

TEST(Explanation, NamesTheFileTheActionAndTheReason) {
  RunError read_only(kPermissionDenied);
  read_only.because("Read-only file system")
      .at_operation(Operation::kOpen)
      .at_stage(Stage::kAnsiBulletin)
      .about_file("BULLETIN/STATS.ANS");
  EXPECT_EQ(explanation_text(read_only),
            "quilmb: BULLETIN/STATS.ANS: cannot replace: Read-only file system\n");

  // The system gave no reason: the report's message stands for it.
  RunError date(kTypeMismatch, Operation::kDatePiece, 7);
  date.about_file("DATA\\USERS.DAT");
  EXPECT_EQ(explanation_text(date),
            "quilmb: DATA\\USERS.DAT: cannot read the date of record 7: Type mismatch\n");

  RunError far(kTypeMismatch, Operation::kDatePiece, 70000);
  EXPECT_EQ(explanation_text(far),
            "quilmb: cannot read the date of record 65535 or later: Type mismatch\n");

  RunError today(kOverflow, Operation::kDatePiece, 0);
  today.about_file("");  // no file: today_from_clock says so before the scan names its file
  today.about_file("USERS.DAT");
  EXPECT_EQ(explanation_text(today), "quilmb: cannot read today's date: Overflow\n");

  RunError line(kInputPastEndOfFile, Operation::kReadLine, 3);
  line.about_file("QUILMB.CFG");
  EXPECT_EQ(explanation_text(line),
            "quilmb: QUILMB.CFG: cannot read line 3: Input past end of file\n");
}

TEST(Explanation, TheInnermostNameAndReasonStand) {
  RunError error(kFileNotFound);
  error.because("No such file or directory");
  error.about_file("inner").about_file("outer").because("later words");
  EXPECT_EQ(error.file_name(), "inner");
  EXPECT_EQ(error.reason(), "No such file or directory");
}

TEST(Explanation, ControlBytesInANameAreShownAsHex) {
  RunError error(kBadFileName, Operation::kOpen);
  error.about_file("ST\x1b[2JATS\n\xC3\xA9.ANS");
  EXPECT_EQ(explanation_text(error),
            "quilmb: ST\\x1B[2JATS\\x0A\\xC3\\xA9.ANS: cannot open: Bad file name\n");
}

}  // namespace
}  // namespace quilmb::rt
