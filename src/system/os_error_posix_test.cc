#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "rt/error.h"
#include "rt/report.h"
#include "system/os_error.h"

namespace quilmb::system {
namespace {

rt::RunError caught(int err) {
  try {
    fail_for_errno(err);
  } catch (const rt::RunError& error) {
    return error;
  }
  return rt::RunError(0);
}

TEST(Explanation, NamesTheFileTheActionAndTheReason) {
  rt::RunError read_only = caught(EROFS);
  read_only.at_operation(rt::Operation::kOpen)
      .at_stage(rt::Stage::kAnsiBulletin)
      .about_file("BULLETIN/STATS.ANS");
  EXPECT_EQ(rt::explanation_text(read_only),
            "quilmb: BULLETIN/STATS.ANS: cannot replace: Read-only file system\n");

  // The system gave no reason: the report's message stands for it.
  rt::RunError date(rt::kTypeMismatch, rt::Operation::kDatePiece, 7);
  date.about_file("DATA\\USERS.DAT");
  EXPECT_EQ(rt::explanation_text(date),
            "quilmb: DATA\\USERS.DAT: cannot read the date of record 7: Type mismatch\n");

  rt::RunError far(rt::kTypeMismatch, rt::Operation::kDatePiece, 70000);
  EXPECT_EQ(rt::explanation_text(far),
            "quilmb: cannot read the date of record 65535 or later: Type mismatch\n");

  rt::RunError today(rt::kOverflow, rt::Operation::kDatePiece, 0);
  today.about_file("");  // no file: today_from_clock says so before the scan names its file
  today.about_file("USERS.DAT");
  EXPECT_EQ(rt::explanation_text(today), "quilmb: cannot read today's date: Overflow\n");

  rt::RunError line(rt::kInputPastEndOfFile, rt::Operation::kReadLine, 3);
  line.about_file("QUILMB.CFG");
  EXPECT_EQ(rt::explanation_text(line),
            "quilmb: QUILMB.CFG: cannot read line 3: Input past end of file\n");
}

TEST(Explanation, TheInnermostNameAndReasonStand) {
  rt::RunError error = caught(ENOENT);
  error.about_file("inner").about_file("outer").because("later words");
  EXPECT_EQ(error.file_name(), "inner");
  EXPECT_EQ(error.reason(), "No such file or directory");
}

TEST(Explanation, ControlBytesInANameAreShownAsHex) {
  rt::RunError error(rt::kBadFileName, rt::Operation::kOpen);
  error.about_file("ST\x1b[2JATS\n\xC3\xA9.ANS");
  EXPECT_EQ(rt::explanation_text(error),
            "quilmb: ST\\x1B[2JATS\\x0A\\xC3\\xA9.ANS: cannot open: Bad file name\n");
}

}  // namespace
}  // namespace quilmb::system
