/*
 * Drives the screen model through its public calls and reads back cells, cursor, attribute and
 * bell count. Tests that loop over cases build a new screen for each one, so no cursor, colour or
 * scroll carries over. The scrolling checks begin with a letter at the start of each row, which
 * tells afterwards where that row went. A cursor column of 81 stands for a pending wrap.
 */
#include "rt/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "rt/model_console_testing.h"

namespace quilmb::rt {
namespace {

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Each row of the screen starts with a letter naming it: 'A' for row 1.
Screen lettered_screen() {
  Screen screen;
  for (int row = 1; row <= kScreenHeight; ++row) {
    // Moving to column 1 before each letter keeps every write inside its row, so nothing wraps or
    // scrolls while the letters go in, not even on row 25. The cursor is left at row 25, column 2.
    screen.move_cursor(row, 1);
    screen.write_text(std::string(1, static_cast<char>('A' + row - 1)));
  }
  return screen;
}

void expect_cursor(const Screen& screen, int row, int column) {
  EXPECT_EQ(screen.cursor_row(), row);
  EXPECT_EQ(screen.cursor_column(), column);
}

TEST(Screen, ColoursMakeTheAttributeOfLaterWrites) {
  struct Case {
    int text;
    int background;
    int attribute;
  };
  // For example 20 on 3 gives 16 x 3 + 4 + 128 = 180: text colours from 16 up keep their remainder
  // and add the blink bit. Backgrounds fold at 8, so 11 counts as 3 and gives 48, and 8 counts as
  // 0.
  const Case cases[] = {
      {7, 0, 7},        {0, 11, 48},        {0, 15, 112},       {15, 0, 15},
      {12, 0, 12},      {14, 0, 14},        {16, 0, 128},       {31, 15, 255},
      {20, 3, 180},     {9, 8, 9},          {0, 7, 112},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.write_text("a");
    screen.set_colours(c.text, c.background);
    screen.write_text("b");
    EXPECT_EQ(screen.cell(1, 1).attribute, 7) << "written before";
    EXPECT_EQ(screen.cell(1, 2).attribute, c.attribute) << c.text << " on " << c.background;
    EXPECT_EQ(screen.attribute(), c.attribute);
  }
}

TEST(Screen, ClearingBlanksEveryCellInTheCurrentColours) {
  Screen screen = lettered_screen();
  screen.set_colours(14, 1);
  screen.clear_screen();
  for (int row = 1; row <= kScreenHeight; ++row) {
    for (int column = 1; column <= kScreenWidth; ++column) {
      // 14 on 1 gives 16 x 1 + 14 = 30. Row 25 is included, since clearing covers it although
      // scrolling does not. ASSERT ends the test at the first wrong cell instead of reporting up
      // to 2000 of them.
      ASSERT_EQ(screen.cell(row, column), (Cell{32, 30})) << row << "," << column;
    }
  }
  expect_cursor(screen, 1, 1);
}

TEST(Screen, ArgumentsOutOfRangeAreIllegalFunctionCalls) {
  struct Case {
    const char* name;
    void (*call)(Screen&);
  };
  const Case cases[] = {
      {"text -1", [](Screen& s) { s.set_colours(-1, 0); }},
      {"text 32", [](Screen& s) { s.set_colours(32, 0); }},
      {"background -1", [](Screen& s) { s.set_colours(0, -1); }},
      {"background 16", [](Screen& s) { s.set_colours(0, 16); }},
      {"row 0", [](Screen& s) { s.move_cursor(0, 1); }},
      {"row 26", [](Screen& s) { s.move_cursor(26, 1); }},
      {"column 0", [](Screen& s) { s.move_cursor(1, 0); }},
      {"column 81", [](Screen& s) { s.move_cursor(1, 81); }},
  };
  for (const Case& c : cases) {
    Screen screen;
    // The cursor starts away from row 1, column 1, so that a failed call which moved or reset it
    // would show. The range checks run before any member is changed, which is why cursor and
    // attribute must be as they were.
    screen.move_cursor(2, 5);
    SCOPED_TRACE(c.name);
    const RunError error = error_of([&] { c.call(screen); });
    EXPECT_EQ(error.number(), kIllegalFunctionCall) << c.name;
    EXPECT_EQ(error.place().operation, Operation::kConsole) << c.name;
    expect_cursor(screen, 2, 5);
    EXPECT_EQ(screen.attribute(), 7) << c.name;
  }
  // The highest values are still accepted: colours 31 on 15, and the bottom right cell.
  Screen screen;
  screen.set_colours(31, 15);
  screen.move_cursor(25, 80);
  expect_cursor(screen, 25, 80);
}

TEST(Screen, WritingInTheLastColumnLeavesAPendingWrap) {
  Screen screen;
  screen.move_cursor(3, 79);
  // Two places are left from column 79, so the text fits and is not moved. The cursor then rests
  // at 81, and the wrap waits for whatever comes next.
  screen.write_text("ab");
  EXPECT_EQ(row_bytes(screen, 3), blanks(78) + "ab");
  expect_cursor(screen, 3, 81);

  // A line end at pending wrap moves down one row only.
  screen.end_line();
  expect_cursor(screen, 4, 1);

  // A byte at pending wrap goes to the next row first.
  screen.move_cursor(6, 1);
  // From column 1 no line end comes first, so the wrap happens inside the text: 80 bytes fill row
  // 6 and the other 20 go to row 7.
  screen.write_text(std::string(100, 'x'));
  EXPECT_EQ(row_bytes(screen, 6), std::string(80, 'x'));
  EXPECT_EQ(row_bytes(screen, 7), std::string(20, 'x') + blanks(60));
  expect_cursor(screen, 7, 21);
}

TEST(Screen, TextsTooLongForTheRestOfTheRowStartOnTheNextRow) {
  struct Case {
    int column;  // on row 10
    std::size_t length;
    int first_row, first_column;  // where the first byte lands
    int end_row, end_column;
  };
  // From column 3 there are 80 - 3 + 1 = 78 places, so 78 bytes stay and 79 move down. The 255
  // bytes from column 2 start on row 11, fill three rows and put 15 on row 14, which leaves the
  // cursor at column 16.
  const Case cases[] = {
      {3, 78, 10, 3, 10, 81},  // ends exactly in column 80
      {3, 79, 11, 1, 11, 80},
      {2, 79, 10, 2, 10, 81},
      {80, 1, 10, 80, 10, 81},
      {80, 2, 11, 1, 11, 3},
      {1, 100, 10, 1, 11, 21},  // from column 1 nothing is gained by a line end
      {1, 256, 10, 1, 13, 17},
      {2, 255, 11, 1, 14, 16},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.move_cursor(10, c.column);
    screen.write_text(std::string(c.length, 'x'));
    const std::string label = std::to_string(c.length) + " from " + std::to_string(c.column);
    EXPECT_EQ(screen.cell(c.first_row, c.first_column).byte, 'x') << label;
    // A text that does not fit moves as a whole, so none of it may be left on row 10.
    if (c.first_row != 10) {
      EXPECT_EQ(row_bytes(screen, 10), blanks(80)) << label;
    }
    EXPECT_EQ(screen.cursor_row(), c.end_row) << label;
    EXPECT_EQ(screen.cursor_column(), c.end_column) << label;
  }
}

TEST(Screen, LineEndsOnTheLastTwoRowsScrollRowsOneTo24) {
  for (const int start_row : {24, 25}) {
    Screen screen = lettered_screen();
    screen.set_colours(2, 4);
    screen.move_cursor(start_row, 10);
    screen.end_line();
    // After one scroll each row holds the letter of the row below it: row 1 shows 'B' and row 23
    // shows 'X'.
    for (int row = 1; row <= 23; ++row) {
      EXPECT_EQ(screen.cell(row, 1).byte, 'A' + row) << "row " << row << " from " << start_row;
    }
    EXPECT_EQ(row_bytes(screen, 24), blanks(80));
    // The row scrolled in takes the current colours, 2 on 4: 16 x 4 + 2 = 0x42.
    EXPECT_EQ(screen.cell(24, 1).attribute, 0x42);
    EXPECT_EQ(row_bytes(screen, 25), "Y" + blanks(79)) << "row 25 never scrolls";
    EXPECT_EQ(screen.cell(25, 1).attribute, 7);
    expect_cursor(screen, 24, 1);
  }

  // A line end on row 23 only moves down to row 24; the scroll comes with the next one.
  Screen screen = lettered_screen();
  screen.move_cursor(23, 5);
  screen.end_line();
  expect_cursor(screen, 24, 1);
  EXPECT_EQ(screen.cell(1, 1).byte, 'A');

  // Running past column 80 of row 25 wraps by the same line end.
  screen.move_cursor(25, 80);
  screen.write_text("z");
  // The line end scrolls rows 1 to 24 and brings the cursor back to row 24, so the z stays on row
  // 25 and the w lands above it.
  screen.write_text("w");  // does not fit behind the pending wrap
  EXPECT_EQ(screen.cell(25, 80).byte, 'z');
  EXPECT_EQ(screen.cell(24, 1).byte, 'w');
  EXPECT_EQ(screen.cell(23, 1).byte, 'X');
  EXPECT_EQ(screen.cell(1, 1).byte, 'B');
}

TEST(Screen, ControlBytesMoveTheCursorInsteadOfShowing) {
  struct Case {
    const char* name;
    int row;
    int column;  // 81: pending wrap, reached inside the same text from column 1
    std::string bytes;
    int end_row;
    int end_column;
  };
  // Left at a pending wrap ends in column 79, because the wrap is first dropped to column 80 and
  // the move counts from there. A tab from column 77 writes blanks up to column 80 and so leaves a
  // pending wrap itself; a tab at a pending wrap takes the line end first and then runs to column
  // 9.
  const Case cases[] = {
      {"line feed", 5, 10, "\n", 6, 1},
      {"carriage return", 5, 10, "\r", 6, 1},
      {"line end at pending wrap", 5, 81, "\r", 6, 1},
      {"two line ends", 5, 81, "\n\r", 7, 1},
      {"home", 9, 40, "\x0B", 1, 1},
      {"right", 5, 10, "\x1C", 5, 11},
      {"right at the edge", 5, 80, "\x1C", 5, 80},
      {"right at pending wrap", 5, 81, "\x1C", 5, 80},
      {"left", 5, 10, "\x1D", 5, 9},
      {"left at the edge", 5, 1, "\x1D", 5, 1},
      {"left at pending wrap", 5, 81, "\x1D", 5, 79},
      {"up", 5, 10, "\x1E", 4, 10},
      {"up at the top", 1, 10, "\x1E", 1, 10},
      {"up at pending wrap", 5, 81, "\x1E", 4, 80},
      {"down", 5, 10, "\x1F", 6, 10},
      {"down stops at row 24", 24, 10, "\x1F", 24, 10},
      {"down on row 25", 25, 10, "\x1F", 25, 10},
      {"bell", 5, 10, "\a", 5, 10},
      {"bell at pending wrap", 5, 81, "\a", 5, 81},
      {"tab", 5, 1, "\t", 5, 9},
      {"tab from a stop", 5, 9, "\t", 5, 17},
      {"tab to a stop", 5, 16, "\t", 5, 17},
      {"tab to the last stop", 5, 77, "\t", 5, 81},
      {"tab at pending wrap", 5, 81, "\t", 6, 9},
  };
  for (const Case& c : cases) {
    Screen screen = lettered_screen();
    // move_cursor refuses column 81, and a new text begun at a pending wrap would get a line end
    // before its first byte. The 80 fill bytes and the control byte therefore go out as one text
    // from column 1.
    if (c.column > kScreenWidth) {
      screen.move_cursor(c.row, 1);
      screen.write_text(std::string(kScreenWidth, 'z') + c.bytes);
    } else {
      screen.move_cursor(c.row, c.column);
      screen.write_text(c.bytes);
    }
    EXPECT_EQ(screen.cursor_row(), c.end_row) << c.name;
    EXPECT_EQ(screen.cursor_column(), c.end_column) << c.name;
    EXPECT_EQ(screen.cell(1, 1).byte, 'A') << c.name << ": nothing scrolls";
    EXPECT_EQ(screen.cell(24, 1).byte, 'X') << c.name << ": nothing scrolls";
  }
}

TEST(Screen, TabsWriteBlanksAndBellsAreCounted) {
  Screen screen;
  screen.write_text("abcdefghij");
  screen.move_cursor(1, 3);
  screen.set_colours(14, 1);
  // The tab blanks columns 3 to 8 over "cdefgh", and the x replaces the i in column 9, so the j in
  // column 10 survives. The bells take no column.
  screen.write_text("\t\a\ax\a");
  EXPECT_EQ(row_bytes(screen, 1), "ab" + blanks(6) + "xj" + blanks(70));
  for (int column = 3; column <= 9; ++column) EXPECT_EQ(screen.cell(1, column).attribute, 30);
  EXPECT_EQ(screen.take_bells(), 3);
  // Taking the count also resets it, so a bell is handed out once.
  EXPECT_EQ(screen.take_bells(), 0);
}

TEST(Screen, FormFeedClearsTheScreenInTheCurrentColours) {
  Screen screen = lettered_screen();
  screen.set_colours(1, 2);
  screen.move_cursor(7, 7);
  // The literal is split because a hex escape would otherwise take the c as another digit. The
  // "ab" on row 7 is wiped by the form feed, and the c is shown at row 1, column 1.
  screen.write_text("ab\x0C" "c");
  EXPECT_EQ(row_bytes(screen, 1), "c" + blanks(79));
  EXPECT_EQ(screen.cell(25, 80), (Cell{32, 0x21}));
  expect_cursor(screen, 1, 2);
}

TEST(Screen, EveryOtherByteIsShownAsItself) {
  std::string shown;
  for (int byte = 0; byte < 256; ++byte) {
    const bool acts = byte == 7 || byte == 9 || byte == 10 || byte == 11 || byte == 12 ||
                      byte == 13 || (byte >= 28 && byte <= 31);
    if (!acts) shown += static_cast<char>(byte);
  }
  Screen screen;
  // Ten byte values act, so 246 are shown: three full rows and 6 bytes on row 4. The loop below
  // collects whole rows, and the surplus blanks are cut off before comparing.
  screen.write_text(shown);
  std::string on_screen;
  for (int row = 1; on_screen.size() < shown.size(); ++row) on_screen += row_bytes(screen, row);
  EXPECT_EQ(on_screen.substr(0, shown.size()), shown);
  EXPECT_EQ(screen.take_bells(), 0);
}

TEST(Screen, StandardOutputKeepsTheColoursOfItsCells) {
  Screen screen;
  screen.clear_screen();
  screen.set_colours(14, 1);
  screen.write_text("abc");
  screen.set_colours(15, 0);
  screen.move_cursor(1, 1);
  // Only the byte of each cell changes, so X keeps 30, the attribute "abc" was written with, and
  // not the current 15.
  screen.write_stdout("XY");
  EXPECT_EQ(screen.cell(1, 1), (Cell{'X', 30}));
  EXPECT_EQ(screen.cell(1, 3), (Cell{'c', 30}));

  screen.move_cursor(3, 79);
  // There is no fitting test on this path: p and q fill row 3 and r wraps, where write_text would
  // have moved all three bytes to row 4.
  screen.write_stdout("pqr");
  EXPECT_EQ(screen.cell(3, 80), (Cell{'q', 7}));
  EXPECT_EQ(screen.cell(4, 1), (Cell{'r', 7}));

  // CR and LF act separately: LF keeps the column.
  screen.write_stdout("\n");
  expect_cursor(screen, 5, 2);
  screen.write_stdout("\r");
  expect_cursor(screen, 5, 1);
  EXPECT_EQ(screen.attribute(), 15) << "the current colours stay";
}

TEST(Screen, StandardOutputLineFeedsScrollOnTheLastTwoRows) {
  Screen screen = lettered_screen();
  screen.set_colours(2, 4);
  screen.move_cursor(25, 5);
  // The scroll brings the cursor to row 24 but keeps column 5. Blanking in the current colours
  // would give 0x42 instead of 7.
  screen.write_stdout("\n");
  expect_cursor(screen, 24, 5);
  EXPECT_EQ(screen.cell(1, 1).byte, 'B');
  EXPECT_EQ(row_bytes(screen, 24), blanks(80));
  EXPECT_EQ(screen.cell(24, 1).attribute, 7) << "the colours under the cursor, not the current";
  EXPECT_EQ(screen.cell(25, 1).byte, 'Y');
}

}  // namespace
}  // namespace quilmb::rt
