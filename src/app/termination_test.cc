/*
 * Checks where the error report and the key prompt land on an 80-column model screen, with a key
 * wait that returns at once.
 */
#include "app/termination.h"

#include <gtest/gtest.h>

#include <string>

#include "app/progress.h"
#include "rt/error.h"
#include "rt/model_console_testing.h"

namespace quilmb::app {
namespace {

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

TEST(ErrorReport, AfterTheBannerItStandsOnRowsThreeAndFive) {
  rt::ModelConsole console;
  console.clear_screen();
  draw_banner(console);
  rt::RunError error(rt::kFileNotFound, rt::Operation::kOpen);
  error.at_stage(rt::Stage::kConfig);
  ReportEnd end;
  end.wait_for_key = [] {};  // a key already waiting
  stop_with_error(console, error, end);

  const rt::Screen& screen = console.screen();
  const std::string report = "File not found in module QUILMB10 at address 0101:0000";
  // The banner's end_line leaves the cursor on row 2, which stays blank because the report starts
  // one row lower.
  EXPECT_EQ(rt::row_bytes(screen, 2), blanks(80));
  // The report is 54 bytes long, so 26 blanks fill the row.
  EXPECT_EQ(rt::row_bytes(screen, 3), report + blanks(80 - static_cast<int>(report.size())));
  EXPECT_EQ(screen.cell(3, 1).attribute, 7);
  EXPECT_EQ(rt::row_bytes(screen, 4), blanks(80));
  EXPECT_EQ(rt::row_bytes(screen, 5).substr(0, 31), "Hit any key to return to system");
  // The line end written after the key takes the cursor from the prompt's row 5 to row 6.
  EXPECT_EQ(screen.cursor_row(), 6);
  EXPECT_EQ(screen.cursor_column(), 1);
}

}  // namespace
}  // namespace quilmb::app
