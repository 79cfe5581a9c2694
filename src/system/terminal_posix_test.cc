#include "system/terminal.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "../../tests/vterm_screen.h"
#include "rt/cp437.h"
#include "rt/screen.h"

namespace quilmb::rt {
namespace {

using quilmb::testing::TerminalCell;
using quilmb::testing::VtermScreen;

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
  append_cp437_glyph(text, byte);
  return text;
}

// A screen drawn again and again onto one emulated terminal.
class TerminalTest : public ::testing::Test {
 protected:
  explicit TerminalTest(int rows = 25, int columns = 80) : terminal_(rows, columns) {}

  void draw() {
    sent_ = renderer_.draw(screen_, {terminal_.rows(), terminal_.columns()}, screen_.take_bells());
    terminal_.feed(sent_);
  }

  // Every cell the terminal can show, with the colours of its attribute.
  void expect_terminal_shows_screen() {
    for (int row = 1; row <= terminal_.rows(); ++row) {
      for (int column = 1; column <= terminal_.columns(); ++column) {
        const Cell& cell = screen_.cell(row, column);
        const TerminalCell shown = terminal_.cell(row, column);
        const int text = cell.attribute & 0x0F;
        ASSERT_EQ(shown.glyph, glyph(cell.byte)) << row << "," << column;
        ASSERT_EQ(shown.fg, kAnsi[text % 8]) << row << "," << column;
        ASSERT_EQ(shown.bold, text >= 8) << row << "," << column;
        ASSERT_EQ(shown.bg, kAnsi[cell.attribute >> 4 & 7]) << row << "," << column;
        ASSERT_EQ(shown.blink, (cell.attribute & 0x80) != 0) << row << "," << column;
      }
    }
  }

  void expect_terminal_cursor(int row, int column) {
    EXPECT_EQ(terminal_.cursor_row(), row);
    EXPECT_EQ(terminal_.cursor_column(), column);
  }

  Screen screen_;
  Renderer renderer_;
  VtermScreen terminal_;
  std::string sent_;
};

class SmallTerminalTest : public TerminalTest {
 protected:
  SmallTerminalTest() : TerminalTest(20, 60) {}
};

// Rows of different bytes in different colours, to the last cell.
void fill_screen(Screen& screen) {
  for (int row = 1; row <= kScreenHeight; ++row) {
    screen.set_colours(row % 32, row % 16);
    screen.move_cursor(row, 1);
    screen.write_text(std::string(kScreenWidth, static_cast<char>(0x40 + row)));
  }
}

TEST_F(TerminalTest, TheBannerAndProgressDisplayArriveCellByCell) {
  screen_.clear_screen();
  screen_.set_colours(0, 11);
  screen_.write_text(" Quillomanterbrisk v1.0 ");
  screen_.set_colours(0, 15);
  screen_.write_text(" Oskadun Software ");
  screen_.end_line();
  screen_.move_cursor(3, 1);
  screen_.set_colours(12, 0);
  screen_.write_text("\xFE");
  screen_.end_line();
  screen_.move_cursor(3, 3);
  screen_.set_colours(14, 0);
  screen_.write_text("Reading USERS.DAT");
  screen_.end_line();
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
  EXPECT_EQ(terminal_.row_text(3).substr(0, 21), "\u25A0 Reading USERS.DAT");
  expect_terminal_shows_screen();
  expect_terminal_cursor(4, 1);
}

TEST_F(TerminalTest, EveryColourPairAndBlinkIsRendered) {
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
  screen_.write_stdout(bytes);
  draw();
  expect_terminal_shows_screen();

  std::set<std::string> glyphs;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int row = static_cast<int>(i) / kScreenWidth + 1;
    const int column = static_cast<int>(i) % kScreenWidth + 1;
    glyphs.insert(terminal_.cell(row, column).glyph);
  }
  EXPECT_EQ(glyphs.size(), bytes.size() - 1) << "only bytes 0 and 32 share their glyph";

  // Outside the control sequences, only glyphs reach the terminal.
  std::string text;
  for (std::size_t i = 0; i < sent_.size(); ++i) {
    if (sent_[i] == '\x1b') {
      i = sent_.find_first_of("Hmhl", i);
      ASSERT_NE(i, std::string::npos);
    } else {
      text += sent_[i];
    }
  }
  for (const char c : text) {
    ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "a raw control byte";
    ASSERT_NE(c, '\x7f');
  }
}

TEST(Cp437, WellKnownGlyphs) {
  struct Case {
    std::uint8_t byte;
    const char* glyph;
  };
  const Case cases[] = {
      {0, " "},        {1, "\u263A"},   {2, "\u263B"},   {3, "\u2665"},   {7, "\u2022"},
      {8, "\u25D8"},   {9, "\u25CB"},   {10, "\u25D9"},  {13, "\u266A"},  {15, "\u263C"},
      {19, "\u203C"},  {20, "\u00B6"},  {21, "\u00A7"},  {24, "\u2191"},  {27, "\u2190"},
      {28, "\u221F"},  {31, "\u25BC"},  {32, " "},       {65, "A"},       {126, "~"},
      {127, "\u2302"}, {128, "\u00C7"}, {155, "\u00A2"}, {158, "\u20A7"}, {169, "\u2310"},
      {176, "\u2591"}, {179, "\u2502"}, {186, "\u2551"}, {187, "\u2557"}, {196, "\u2500"},
      {201, "\u2554"}, {205, "\u2550"}, {206, "\u256C"}, {219, "\u2588"}, {223, "\u2580"},
      {224, "\u03B1"}, {225, "\u00DF"}, {230, "\u00B5"}, {239, "\u2229"}, {240, "\u2261"},
      {249, "\u2219"}, {250, "\u00B7"}, {251, "\u221A"}, {252, "\u207F"}, {253, "\u00B2"},
      {254, "\u25A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(glyph(c.byte), c.glyph) << int{c.byte};
}

TEST_F(TerminalTest, ControlSequencesInTextsShowAsGlyphs) {
  screen_.set_colours(10, 1);
  screen_.move_cursor(2, 1);
  screen_.write_text("\x1b[2J\x1b[31m\x08\x1b[1;1H\x1b]0;t\x07" "X");
  draw();
  EXPECT_EQ(terminal_.row_text(2),
            "\u2190[2J\u2190[31m\u25D8\u2190[1;1H\u2190]0;tX" + std::string(58, ' '));
  EXPECT_EQ(terminal_.bells(), 1) << "the bell rings and takes no cell";
  expect_terminal_shows_screen();
  expect_terminal_cursor(2, 23);

  screen_.write_text("\a\a");
  draw();
  EXPECT_EQ(terminal_.bells(), 3);
  draw();
  EXPECT_EQ(terminal_.bells(), 3);
}

TEST_F(TerminalTest, APendingWrapShowsTheCursorInColumn80) {
  screen_.move_cursor(10, 75);
  screen_.write_text("abcdef");
  ASSERT_EQ(screen_.cursor_column(), 81);
  draw();
  expect_terminal_cursor(10, 80);
}

TEST_F(SmallTerminalTest, OnlyTheCellsWithinTheTerminalAreDrawn) {
  fill_screen(screen_);
  draw();
  expect_terminal_shows_screen();  // row 1 still on row 1: nothing scrolled or wrapped
  expect_terminal_cursor(20, 60);

  screen_.move_cursor(3, 58);
  screen_.write_text("wxyz");
  screen_.move_cursor(22, 1);
  screen_.write_text("hidden");
  draw();
  expect_terminal_shows_screen();
  expect_terminal_cursor(20, 7);
}

TEST_F(TerminalTest, AGrownTerminalGetsTheCellsItCouldNotShowBefore) {
  fill_screen(screen_);
  terminal_.feed(renderer_.draw(screen_, {20, 60}));
  draw();
  expect_terminal_shows_screen();
}

TEST_F(TerminalTest, FinishingHandsAPlainTerminalToTheShell) {
  EXPECT_EQ(renderer_.finish(screen_, {25, 80}), "") << "nothing drawn, nothing to undo";
  screen_.set_colours(15, 4);
  screen_.move_cursor(5, 1);
  screen_.write_text("\xFE");
  screen_.end_line();
  draw();
  terminal_.feed(renderer_.finish(screen_, {25, 80}));
  expect_terminal_cursor(6, 1);
  terminal_.feed("$");
  const TerminalCell prompt = terminal_.cell(6, 1);
  EXPECT_EQ(prompt.fg, -1);
  EXPECT_EQ(prompt.bg, -1);
  EXPECT_FALSE(prompt.bold);
  terminal_.feed("\x1b[8;80Hab");
  EXPECT_EQ(terminal_.cell(9, 1).glyph, "b") << "autowrap is back on";
}

// A pseudo-terminal pair, as the program's terminal would be.
class Pty {
 public:
  explicit Pty(int rows = 25, int columns = 80) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  bool echoing() const {
    termios modes{};
    tcgetattr(master, &modes);
    return (modes.c_lflag & ECHO) != 0;
  }
  int master = -1;
  int slave = -1;
};

TEST(TerminalDevice, SizeAndKindOfTheDevice) {
  Pty pty(30, 100);
  EXPECT_TRUE(is_terminal(pty.slave));
  EXPECT_EQ(terminal_size(pty.slave), (TerminalSize{30, 100}));

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  EXPECT_FALSE(is_terminal(pipe_fds[1]));
  EXPECT_EQ(terminal_size(pipe_fds[1]), (TerminalSize{25, 80})) << "a standard screen";
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

TEST(TerminalDevice, TheKeyWaitDiscardsEarlierKeysAndTakesCtrlC) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  ASSERT_EQ(write(pty.master, "typed ahead", 11), 11);

  std::atomic<bool> waited = false;
  std::atomic<bool> sent = false;
  std::thread typist([&] {
    while (pty.echoing() && !waited) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (waited) return;
    sent = true;
    EXPECT_EQ(write(pty.master, "\x03zz", 3), 3);  // Ctrl-C and the tail of a longer key
  });
  wait_for_key(pty.slave);
  waited = true;
  typist.join();
  EXPECT_TRUE(sent) << "the wait ended on a key typed before it";

  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the modes come back";

  after.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  after.c_cc[VMIN] = 0;
  after.c_cc[VTIME] = 0;
  tcsetattr(pty.slave, TCSANOW, &after);
  char left = 0;
  EXPECT_EQ(read(pty.slave, &left, 1), 0) << "nothing typed is left for the shell";
}

TEST(TerminalDevice, TheEndOfInputEndsTheKeyWait) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[1]);
  wait_for_key(pipe_fds[0]);
  close(pipe_fds[0]);
}

}  // namespace
}  // namespace quilmb::rt
