// The renderer's bytes fed to a real terminal emulator: every cell the
// terminal can show is the screen's glyph in the screen's colours, the
// cursor is the screen's, and nothing scrolls, wraps or stays behind.
#include "rt/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/progress.h"
#include "rt/cp437.h"
#include "rt/model_console_testing.h"
#include "rt/screen.h"
#include "rt/screen_view.h"
#include "vterm_screen.h"

namespace quilmb::testing {
namespace {

// ANSI colour numbers of the screen's eight base colours, in screen order.
constexpr std::array<int, 8> kAnsi = {
    0,  // black
    4,  // blue
    2,  // green
    6,  // cyan
    1,  // red
    5,  // magenta
    3,  // brown
    7,  // light grey
};

std::string glyph(std::uint8_t byte) {
  std::string text;
  rt::append_cp437_glyph(text, byte);
  return text;
}

// A screen drawn again and again onto one emulated terminal.
class TerminalTest : public ::testing::Test {
 protected:
  explicit TerminalTest(int rows = 25, int columns = 80) : terminal_(rows, columns) {}

  void draw() {
    // The size passed here must be the one expect_terminal_shows_screen builds its view with.
    // Bells are taken from the screen, so each one is handed to a single draw.
    sent_ = renderer_.draw(screen_, {terminal_.rows(), terminal_.columns()}, screen_.take_bells());
    terminal_.feed(sent_);
  }

  // Every cell of the terminal: the screen's cell the view puts there, with
  // the colours of its attribute, else a blank in the terminal's own colours.
  void expect_terminal_shows_screen() {
    const rt::ScreenView view(screen_, {terminal_.rows(), terminal_.columns()});
    // Rows and columns count from 1, so index 0 stays unused.
    std::vector<std::vector<bool>> covered(static_cast<std::size_t>(terminal_.rows() + 1),
                                           std::vector<bool>(terminal_.columns() + 1));
    for (int row = 1; row <= rt::kScreenHeight; ++row) {
      for (int column = 1; column <= rt::kScreenWidth; ++column) {
        const std::optional<rt::TerminalPlace> place = view.place_of(row, column);
        // On a terminal smaller than the screen some cells have no place and are not compared.
        if (!place) continue;
        covered[place->row][place->column] = true;
        const rt::Cell& cell = screen_.cell(row, column);
        const TerminalCell shown = terminal_.cell(place->row, place->column);
        // Bits 0 to 3 are the text colour, with bit 3 shown as bold, bits 4 to 6 the background
        // and bit 7 blink. So 0x9E is text 14, bold on ANSI 3, over background 1, ANSI 4, and
        // blinking.
        const int text = cell.attribute & 0x0F;
        // A failed ASSERT leaves this function but not the test, so one bad cell does not bring a
        // message for each cell after it.
        ASSERT_EQ(shown.glyph, glyph(cell.byte)) << row << "," << column;
        ASSERT_EQ(shown.fg, kAnsi[text % 8]) << row << "," << column;
        ASSERT_EQ(shown.bold, text >= 8) << row << "," << column;
        ASSERT_EQ(shown.bg, kAnsi[cell.attribute >> 4 & 7]) << row << "," << column;
        ASSERT_EQ(shown.blink, (cell.attribute & 0x80) != 0) << row << "," << column;
      }
    }
    for (int row = 1; row <= terminal_.rows(); ++row) {
      for (int column = 1; column <= terminal_.columns(); ++column) {
        if (covered[row][column]) continue;
        const TerminalCell shown = terminal_.cell(row, column);
        ASSERT_EQ(shown.glyph, " ") << "terminal " << row << "," << column;
        ASSERT_EQ(shown.bg, -1) << "terminal " << row << "," << column;
      }
    }
  }

  void expect_terminal_cursor(int row, int column) {
    EXPECT_EQ(terminal_.cursor_row(), row);
    EXPECT_EQ(terminal_.cursor_column(), column);
  }

  rt::Screen screen_;
  // Kept from draw to draw, since it sends just the changes against what it drew before.
  rt::Renderer renderer_;
  VtermScreen terminal_;
  // The bytes of the latest draw alone; a test that needs an earlier draw's size must save it
  // first.
  std::string sent_;
};

// 60 columns make a full screen row fold into two terminal rows, and 20 rows are too few for all
// of them.
class SmallTerminalTest : public TerminalTest {
 protected:
  SmallTerminalTest() : TerminalTest(20, 60) {}
};

// Columns 81 to 120 and rows 26 to 40 lie outside the screen and must come out blank.
class LargeTerminalTest : public TerminalTest {
 protected:
  LargeTerminalTest() : TerminalTest(40, 120) {}
};

// Rows of different bytes in different colours, to the last cell.
void fill_screen(rt::Screen& screen) {
  for (int row = 1; row <= rt::kScreenHeight; ++row) {
    screen.set_colours(row % 32, row % 16);
    screen.move_cursor(row, 1);
    // Row 1 is filled with A and row 25 with Y. The full width includes the bottom right cell,
    // where a careless draw would make the terminal scroll.
    screen.write_text(std::string(rt::kScreenWidth, static_cast<char>(0x40 + row)));
  }
}

// The banner and the display in its first state, as a run draws them.
rt::Screen progress_screen() {
  rt::ModelConsole console;
  console.clear_screen();
  app::draw_banner(console);
  app::draw_progress(console, app::ProgressState::kReadingUsers, bulletin::bulletins_of("STATS"));
  return console.screen();
}

TEST_F(TerminalTest, TheBannerAndProgressDisplayArriveCellByCell) {
  screen_ = progress_screen();
  draw();

  const TerminalCell banner = terminal_.cell(1, 24);
  EXPECT_EQ(banner.glyph, " ");
  EXPECT_EQ(banner.fg, 0);
  EXPECT_EQ(banner.bg, 6) << "cyan";
  EXPECT_EQ(terminal_.cell(1, 25).bg, 7) << "light grey";
  const TerminalCell bullet = terminal_.cell(3, 1);
  EXPECT_EQ(bullet.glyph, "\u25A0");
  EXPECT_EQ(bullet.fg, 1) << "red";
  EXPECT_TRUE(bullet.bold);
  // substr counts bytes: three for the square in UTF-8 and 18 for the text after it.
  EXPECT_EQ(terminal_.row_text(3).substr(0, 21), "\u25A0 Reading USERS.DAT");
  expect_terminal_shows_screen();
  expect_terminal_cursor(6, 1);  // below the display's three rows
}

TEST_F(TerminalTest, EveryColourPairAndBlinkIsRendered) {
  // 32 times 16 pairs make 512 cells, six rows and 32 columns, so nothing scrolls away before the
  // comparison.
  for (int text = 0; text < 32; ++text) {
    for (int background = 0; background < 16; ++background) {
      screen_.set_colours(text, background);
      screen_.write_text("#");
    }
  }
  draw();
  expect_terminal_shows_screen();
}

TEST_F(TerminalTest, LaterDrawsSendOnlyWhatChanged) {
  fill_screen(screen_);
  draw();
  const std::size_t first_draw = sent_.size();
  draw();
  EXPECT_EQ(sent_, "") << "nothing changed";

  // Fourteen cells change in all: seven in row 7, six in row 8 and the last cell of row 25. That
  // is why the second draw has to stay below a tenth of the first.
  screen_.move_cursor(7, 70);
  screen_.set_colours(14, 1);
  screen_.write_text("changed");
  screen_.write_stdout("\r\nreport");  // keeps the colours of its cells
  screen_.move_cursor(25, 80);
  screen_.set_colours(0, 7);
  screen_.write_text("\x02");
  draw();
  EXPECT_LT(sent_.size(), first_draw / 10);
  expect_terminal_shows_screen();
  expect_terminal_cursor(25, 80);
}

TEST_F(TerminalTest, EveryByteShowsAsOneCodePage437Glyph) {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != '\n' && byte != '\r') bytes += static_cast<char>(byte);  // these never fill a cell
  }
  // The text goes through write_stdout because write_text rings the bell for byte 7 without
  // filling a cell, and the loop below relies on byte i standing in cell i.
  screen_.write_stdout(bytes);
  draw();
  expect_terminal_shows_screen();

  std::set<std::string> glyphs;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int row = static_cast<int>(i) / rt::kScreenWidth + 1;
    const int column = static_cast<int>(i) % rt::kScreenWidth + 1;
    glyphs.insert(terminal_.cell(row, column).glyph);
  }
  EXPECT_EQ(glyphs.size(), bytes.size() - 1) << "only bytes 0 and 32 share their glyph";

  // Outside the control sequences, only glyphs reach the terminal.
  std::string text;
  for (std::size_t i = 0; i < sent_.size(); ++i) {
    if (sent_[i] == '\x1b') {
      // Skips to the letter that ends a sequence: H places the cursor, m sets colours, h and l
      // switch modes. A renderer that used another final letter would need it added here, or text
      // up to the next of these would go unchecked.
      i = sent_.find_first_of("Hmhl", i);
      ASSERT_NE(i, std::string::npos);
    } else {
      text += sent_[i];
    }
  }
  for (const char c : text) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise be negative
    // and fail.
    ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "a raw control byte";
    ASSERT_NE(c, '\x7f');
  }
}

TEST_F(TerminalTest, ControlSequencesInTextsShowAsGlyphs) {
  screen_.set_colours(10, 1);
  screen_.move_cursor(2, 1);
  screen_.write_text(
      "\x1b[2J\x1b[31m\x08\x1b[1;1H\x1b]0;t\x07"
      "X");
  draw();
  // The text fills 22 cells, the backspace byte being one of them and the bell none, which leaves
  // 58 blanks and the cursor in column 23.
  EXPECT_EQ(terminal_.row_text(2),
            "\u2190[2J\u2190[31m\u25D8\u2190[1;1H\u2190]0;tX" + std::string(58, ' '));
  EXPECT_EQ(terminal_.bells(), 1) << "the bell rings and takes no cell";
  expect_terminal_shows_screen();
  expect_terminal_cursor(2, 23);

  screen_.write_text("\a\a");
  draw();
  EXPECT_EQ(terminal_.bells(), 3);
  // This draw has no new bells to pass on, so the count must stay at 3.
  draw();
  EXPECT_EQ(terminal_.bells(), 3);
}

TEST_F(TerminalTest, APendingWrapShowsTheCursorInColumn80) {
  screen_.move_cursor(10, 75);
  // Six characters from column 75 end in column 80. The screen then holds column 81 until more
  // text comes, a place the terminal does not have.
  screen_.write_text("abcdef");
  ASSERT_EQ(screen_.cursor_column(), 81);
  draw();
  expect_terminal_cursor(10, 80);
}

TEST_F(SmallTerminalTest, RowsFoldAtTheEdgeAndTheLastOnesStayInSight) {
  // Leftover text makes any cell the renderer fails to blank show up in the comparison.
  terminal_.fill_with_old_text();
  fill_screen(screen_);
  draw();
  expect_terminal_shows_screen();  // nothing scrolled or wrapped by the terminal itself
  // Row 25's 80 letters fold into 60 on terminal row 19 and 20 on row 20. The cursor, waiting past
  // column 80, is shown on the last of them.
  EXPECT_EQ(terminal_.row_text(20), std::string(20, 'Y') + std::string(40, ' '));
  expect_terminal_cursor(20, 20);

  screen_.clear_screen();
  screen_.write_text("top");
  screen_.move_cursor(3, 58);
  screen_.write_text("wxyz");
  draw();
  expect_terminal_shows_screen();
  // Rows 1 and 2 take one terminal row each, and row 3 takes two because its text passes column
  // 60. The z from column 61 therefore starts terminal row 4.
  EXPECT_EQ(terminal_.row_text(4), "z" + std::string(59, ' '));
  expect_terminal_cursor(4, 2);

  screen_.move_cursor(22, 1);
  screen_.write_text("last");  // 23 lines in use: the first three go out of sight
  draw();
  expect_terminal_shows_screen();
  EXPECT_EQ(terminal_.row_text(1), "z" + std::string(59, ' ')) << "row 3's second part";
  EXPECT_EQ(terminal_.row_text(20), "last" + std::string(56, ' '));
  expect_terminal_cursor(20, 5);
}

TEST_F(LargeTerminalTest, NothingShownBeforeStaysBesideOrBelowTheScreen) {
  terminal_.fill_with_old_text();
  screen_ = progress_screen();
  draw();
  expect_terminal_shows_screen();
  expect_terminal_cursor(6, 1);
  EXPECT_EQ(terminal_.row_text(40), std::string(120, ' '));
}

TEST_F(TerminalTest, AGrownTerminalGetsTheCellsItCouldNotShowBefore) {
  fill_screen(screen_);
  // The renderer is told of a smaller terminal than the real one, so the following draw looks to
  // it like a window that has grown.
  terminal_.feed(renderer_.draw(screen_, {20, 60}));
  draw();
  expect_terminal_shows_screen();
}

TEST_F(TerminalTest, FinishingHandsAPlainTerminalToTheShell) {
  EXPECT_EQ(renderer_.finish(), "") << "nothing drawn, nothing to undo";
  screen_.set_colours(15, 4);
  screen_.move_cursor(5, 1);
  screen_.write_text("\xFE");
  screen_.end_line();
  draw();
  terminal_.feed(renderer_.finish());
  expect_terminal_cursor(6, 1);
  terminal_.feed("$");
  const TerminalCell prompt = terminal_.cell(6, 1);
  EXPECT_EQ(prompt.fg, -1);
  EXPECT_EQ(prompt.bg, -1);
  EXPECT_FALSE(prompt.bold);
  // The cursor goes to the last column of row 8, where a fills the cell. With autowrap on, b moves
  // to row 9; with it off, b would overwrite a.
  terminal_.feed("\x1b[8;80Hab");
  EXPECT_EQ(terminal_.cell(9, 1).glyph, "b") << "autowrap is back on";
}

}  // namespace
}  // namespace quilmb::testing
