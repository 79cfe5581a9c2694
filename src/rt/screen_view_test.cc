/*
 * Checks where ScreenView puts cells and cursor on terminals as large as the screen, narrower and
 * shorter. The expected places follow from counting folded lines from the screen's top, then
 * taking off those scrolled out above. Each view is computed from the screen as it stands when the
 * view is made, so the tests build a new one after moving the cursor.
 */
#include "rt/screen_view.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "rt/screen.h"

namespace quilmb::rt {
namespace {

using Place = std::optional<TerminalPlace>;

// The screen of a failed run: the banner, the display, a report line of 61
// bytes on row 7 and the key prompt on row 9, the cursor behind it.
Screen reported_screen() {
  Screen screen;
  screen.write_text(std::string(42, 'b'));
  for (int row = 3; row <= 5; ++row) {
    screen.move_cursor(row, 1);
    screen.write_text("\xFE Generating STATS.ANS");
  }
  screen.move_cursor(6, 1);
  // The first CR LF leads from row 6 to row 7, and the two after the report leave row 8 blank. The
  // prompt's 31 bytes on row 9 put the cursor in column 32.
  screen.write_stdout("\r\n" + std::string(60, 'r') + "R\r\n\r\nHit any key to return to system");
  return screen;
}

TEST(ScreenView, ATerminalOfAtLeast80By25ShowsEveryCellInItsPlace) {
  Screen screen = reported_screen();
  for (const TerminalSize size : {TerminalSize{25, 80}, TerminalSize{40, 120}, TerminalSize{26, 81}}) {
    SCOPED_TRACE(testing::Message() << size.rows << " x " << size.columns);
    const ScreenView view(screen, size);
    for (int row = 1; row <= kScreenHeight; ++row) {
      for (int column = 1; column <= kScreenWidth; ++column) {
        ASSERT_EQ(view.place_of(row, column), (Place{{row, column}})) << row << "," << column;
      }
    }
    EXPECT_EQ(view.cursor(), (TerminalPlace{9, 32}));
  }
  screen.move_cursor(25, 75);
  // Six bytes from column 75 just fit, so the cursor waits in column 81 without a line end.
  screen.write_text("abcdef");
  EXPECT_EQ(ScreenView(screen, {25, 80}).cursor(), (TerminalPlace{25, 80})) << "a pending wrap";
}

TEST(ScreenView, ANarrowTerminalFoldsOnlyTheRowsWhoseTextIsWiderThanIt) {
  // Only row 7, with 61 bytes, takes two lines of 60, so each row after it stands one line lower:
  // row 19 on the last line, row 20 beyond it.
  const ScreenView view(reported_screen(), {20, 60});
  EXPECT_EQ(view.place_of(1, 42), (Place{{1, 42}}));
  EXPECT_EQ(view.place_of(1, 61), std::nullopt) << "blanks past the banner";
  EXPECT_EQ(view.place_of(5, 60), (Place{{5, 60}}));
  EXPECT_EQ(view.place_of(7, 60), (Place{{7, 60}}));
  EXPECT_EQ(view.place_of(7, 61), (Place{{8, 1}})) << "the report's last byte";
  EXPECT_EQ(view.place_of(7, 80), (Place{{8, 20}}));
  EXPECT_EQ(view.place_of(9, 1), (Place{{10, 1}}));
  EXPECT_EQ(view.cursor(), (TerminalPlace{10, 32}));
  EXPECT_EQ(view.place_of(19, 1), (Place{{20, 1}}));
  EXPECT_EQ(view.place_of(20, 1), std::nullopt) << "below the terminal";

  // Each used column is a line of its own here, and the cursor's is the last one needed, so it
  // alone is shown.
  const ScreenView tiny(reported_screen(), {1, 1});
  EXPECT_EQ(tiny.cursor(), (TerminalPlace{1, 1}));
  EXPECT_EQ(tiny.place_of(9, 32), (Place{{1, 1}})) << "the cursor's cell";
  EXPECT_EQ(tiny.place_of(9, 31), std::nullopt);
}

TEST(ScreenView, AShortTerminalShowsTheLastRowsInUseButNeverLosesTheCursor) {
  Screen screen;
  for (int row = 1; row <= 24; ++row) {
    screen.move_cursor(row, 1);
    screen.write_text("row");
  }
  const ScreenView full(screen, {24, 80});
  EXPECT_EQ(full.place_of(1, 1), (Place{{1, 1}})) << "rows 1 to 24 fit";
  EXPECT_EQ(full.place_of(24, 1), (Place{{24, 1}}));
  EXPECT_EQ(full.place_of(25, 1), std::nullopt);

  screen.move_cursor(25, 1);
  const ScreenView scrolled(screen, {24, 80});
  EXPECT_EQ(scrolled.place_of(1, 1), std::nullopt);
  EXPECT_EQ(scrolled.place_of(2, 1), (Place{{1, 1}}));
  EXPECT_EQ(scrolled.cursor(), (TerminalPlace{24, 1}));

  // The last ten used rows would start at 15, below the cursor, so the view starts at row 3 and
  // ends at row 12.
  screen.move_cursor(3, 10);
  const ScreenView above(screen, {10, 80});
  EXPECT_EQ(above.cursor(), (TerminalPlace{1, 10})) << "the text below it is cut instead";
  EXPECT_EQ(above.place_of(12, 1), (Place{{10, 1}}));
  EXPECT_EQ(above.place_of(13, 1), std::nullopt);
}

}  // namespace
}  // namespace quilmb::rt
