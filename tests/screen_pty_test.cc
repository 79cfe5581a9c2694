// Whole runs of the program under test on a pseudo-terminal, read back
// through a terminal emulator: the banner, the progress display and the error
// report as a user sees them. quilmb.exe runs them under wine, whose console
// draws onto the pseudo-terminal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "board.h"
#include "launch.h"
#include "pty_session.h"

namespace quilmb::testing {
namespace {

// As the emulator reports them: bright colours are bold plus a base colour.
constexpr int kBlack = 0;
constexpr int kBrown = 3;  // bold: yellow
constexpr int kCyan = 6;
constexpr int kGrey = 7;   // bold: white
constexpr int kDefaultColour = -1;  // the terminal's own, after SGR 0

const std::string kBullet = "\u25A0";

void expect_banner(const PtySession& session) {
  const std::string row = session.row_text(1);
  EXPECT_EQ(row, " Quillomanterbrisk v1.0  Oskadun Software " + std::string(38, ' '));
  for (int column = 1; column <= 80; ++column) {
    const TerminalCell cell = session.cell(1, column);
    const int background = column <= 24 ? kCyan : column <= 42 ? kGrey : kBlack;
    const int text = column <= 42 ? kBlack : kGrey;
    ASSERT_EQ(cell.bg, background) << "column " << column;
    ASSERT_EQ(cell.fg, text) << "column " << column;
    ASSERT_FALSE(cell.bold) << "column " << column;
  }
}

std::string blank_row() { return std::string(80, ' '); }

// The program under test after the words in front of it.
std::vector<std::string> command(std::vector<std::string> words) {
  for (std::string& word : program_command()) words.push_back(std::move(word));
  return words;
}

// Wine's console takes the virtual-terminal mode without acting on the
// sequences: it passes them on to the pseudo-terminal but counts their bytes
// as cells of its own line, which it then breaks early, into rows 2 and 6.
constexpr const char* kWineBreaksLines =
    "wine's console counts the escape sequences it passes on as cells and breaks the banner";

// Nor does it know what the terminal held before it started: it draws what
// changed in its own buffer of cells, and leaves the rest of the terminal be.
constexpr const char* kWineRedrawsItsOwnBuffer =
    "wine's console draws its own buffer, not the program's sequences, over the old text";

TEST(ScreenOnTerminal, ANormalRunLeavesThreeWhiteBulletsAndTheirTexts) {
  Board board;
  board.write("QUILMB.CFG", config_text({"The Quiet Harbour BBS", "unused", "", "STATS",
                                         "Welcome, caller!", "See you soon."}));
  board.write("USERS.DAT", user_record("01-01-80") + user_record("12-20-26") +
                               user_record("11-02-26") + user_record("03-14-25"));
  PtySession session(
      {command(with_fake_clock(program_fake_clock(), "2026-12-22 12:00:00")), board.dir()});

  EXPECT_EQ(session.wait_for_exit(), 0);
  const std::string texts[] = {"Reading USERS.DAT", "Generating STATS.ANS",
                               "Generating STATS.BBS"};
  for (int row = 3; row <= 5; ++row) {
    const std::string& text = texts[row - 3];
    EXPECT_EQ(session.row_text(row), kBullet + " " + text + std::string(78 - text.size(), ' '));
    const TerminalCell bullet = session.cell(row, 1);
    EXPECT_EQ(bullet.fg, kGrey) << "row " << row;
    EXPECT_TRUE(bullet.bold) << "row " << row;
    EXPECT_EQ(bullet.bg, kBlack) << "row " << row;
    for (int column = 3; column < 3 + static_cast<int>(text.size()); ++column) {
      const TerminalCell cell = session.cell(row, column);
      ASSERT_EQ(cell.fg, kBrown) << row << "," << column;
      ASSERT_TRUE(cell.bold) << row << "," << column;
      ASSERT_EQ(cell.bg, kBlack) << row << "," << column;
    }
  }
  EXPECT_EQ(session.row_text(25), blank_row());
  EXPECT_EQ(session.cursor_row(), 6);
  EXPECT_EQ(session.cursor_column(), 1);
  if (program_is_windows()) GTEST_SKIP() << kWineBreaksLines;
  expect_banner(session);
  for (const int row : {2, 6}) EXPECT_EQ(session.row_text(row), blank_row()) << "row " << row;
}

TEST(ScreenOnTerminal, AMissingConfigurationWaitsForAKeyUnderItsReport) {
  Board board;
  PtySession session({command({}), board.dir()});

  ASSERT_TRUE(session.wait_for_text("Hit any key to return to system"));
  ASSERT_TRUE(session.wait_for_key_wait());
  EXPECT_TRUE(session.running()) << "it waits for the key";
  EXPECT_TRUE(std::regex_match(
      session.row_text(3),
      std::regex("File not found in module QUILMB10 at address [0-9A-F]{4}:[0-9A-F]{4} *")))
      << session.row_text(3);
  EXPECT_EQ(session.cell(3, 1).fg, kGrey) << "the report takes the colours of its cells";
  EXPECT_EQ(session.row_text(4), blank_row());
  EXPECT_EQ(session.row_text(5), "Hit any key to return to system" + std::string(49, ' '));

  session.send("x");
  EXPECT_EQ(session.wait_for_exit(), 53);
  EXPECT_EQ(session.cursor_column(), 1);
  if (program_is_windows()) GTEST_SKIP() << kWineBreaksLines;
  // The line that explains it comes after the key, from row 6.
  EXPECT_TRUE(session.row_text(6).starts_with("quilmb: QUILMB.CFG: cannot open: "))
      << session.row_text(6);
  expect_banner(session);
  EXPECT_EQ(session.row_text(2), blank_row());
}

// A word left over on the command line is refused before the screen is
// taken: the two lines on the terminal as they are, no banner, no wait for a
// key, and the bulletins as they were.
TEST(ScreenOnTerminal, AStrayWordDrawsNothingAndWaitsForNoKey) {
  Board board;
  board.write("QUILMB.CFG", config_text({"The Quiet Harbour BBS", "unused", "", "STATS",
                                         "Welcome, caller!", "See you soon."}));
  board.write("USERS.DAT", user_record("01-01-80") + user_record("12-20-26"));
  board.write("STATS.ANS", "old");
  board.write("STATS.BBS", "old");
  std::vector<std::string> argv = command({});
  argv.push_back("chek");
  PtySession session({argv, board.dir()});

  EXPECT_EQ(session.wait_for_exit(), 2);
  const std::string lines[] = {"quilmb: extra operand 'chek'",
                               "Try 'quilmb --help' for more information."};
  for (int row = 1; row <= 2; ++row) {
    const std::string& line = lines[row - 1];
    EXPECT_EQ(session.row_text(row), line + std::string(80 - line.size(), ' '));
  }
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(session.row_text(row), blank_row()) << row;
  EXPECT_EQ(board.read("STATS.ANS"), "old");
  EXPECT_EQ(board.read("STATS.BBS"), "old");
}

TEST(ScreenOnTerminal, ARunEndedBySignalGivesTheTerminalBack) {
  // QUILMB.CFG as a FIFO holds the run in its configuration stage.
  Board board;
  ASSERT_EQ(mkfifo(board.path("QUILMB.CFG").c_str(), 0600), 0);
  PtySession session({command({}), board.dir()});
  ASSERT_TRUE(session.wait_for_text("Oskadun Software"));
  session.signal(SIGTERM);
  EXPECT_EQ(session.wait_for_exit(), 128 + SIGTERM);

  // What the shell writes next wraps at the edge and takes its own colours.
  session.screen().feed("\x1b[10;1H" + std::string(85, 'X'));
  EXPECT_EQ(session.row_text(11).substr(0, 6), "XXXXX ");
  EXPECT_FALSE(session.cell(11, 1).bold);
  EXPECT_EQ(session.cell(11, 1).fg, kDefaultColour);
  EXPECT_EQ(session.cell(11, 1).bg, kDefaultColour);
}

// What a sysop sees at a terminal's size, row by row: the rows given, each
// padded with blanks, and nothing else: no cell of the old text stays.
void expect_rows(const PtySession& session, const std::vector<std::string>& rows) {
  const int columns = session.screen().columns();
  for (int row = 1; row <= session.screen().rows(); ++row) {
    std::string expected = row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
    // The bullet's glyph takes three bytes and one cell.
    const std::size_t bytes = static_cast<std::size_t>(columns) + (expected.starts_with(kBullet) ? 2 : 0);
    expected.resize(bytes, ' ');
    EXPECT_EQ(session.row_text(row), expected) << "row " << row;
  }
}

// Every cell beyond the 80 x 25 screen is a blank in the terminal's own colours.
void expect_nothing_beside_or_below(const PtySession& session) {
  for (int row = 1; row <= session.screen().rows(); ++row) {
    for (int column = 1; column <= session.screen().columns(); ++column) {
      if (row <= 25 && column <= 80) continue;
      const TerminalCell cell = session.cell(row, column);
      ASSERT_EQ(cell.glyph, " ") << row << "," << column;
      ASSERT_EQ(cell.bg, kDefaultColour) << row << "," << column;
    }
  }
}

const std::string kBanner = " Quillomanterbrisk v1.0  Oskadun Software ";

struct TerminalOfSize {
  int rows;
  int columns;
};

const TerminalOfSize kSizes[] = {{40, 120}, {24, 80}, {20, 60}};

TEST(ScreenOnTerminal, ANormalRunAtAnySizeLeavesItsScreenAndNothingOlder) {
  Board board;
  board.write("QUILMB.CFG", config_text({"BBS", "unused", "", "STATS", "top", "bottom"}));
  board.write("USERS.DAT", user_record("01-01-80") + user_record("12-20-26"));
  for (const TerminalOfSize size : kSizes) {
    SCOPED_TRACE(::testing::Message() << size.rows << " x " << size.columns);
    PtySession session({command(with_fake_clock(program_fake_clock(), "2026-12-22 12:00:00")),
                        board.dir(), size.rows, size.columns});
    session.screen().fill_with_old_text();
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(session.cursor_row(), 6) << "the prompt comes back under the display";
    EXPECT_EQ(session.cursor_column(), 1);
    if (program_is_windows()) continue;
    expect_rows(session, {kBanner, "", kBullet + " Reading USERS.DAT",
                          kBullet + " Generating STATS.ANS", kBullet + " Generating STATS.BBS"});
    expect_nothing_beside_or_below(session);
  }
  if (program_is_windows()) GTEST_SKIP() << kWineRedrawsItsOwnBuffer;
}

// The report of a board name too long for the title is 61 bytes: a
// terminal of 60 columns shows it on two rows.
TEST(ScreenOnTerminal, AtAnySizeTheDisplayTheReportAndTheKeyPromptStayWhole) {
  Board board;
  board.write("QUILMB.CFG",
              config_text({std::string(51, 'N'), "unused", "", "STATS", "top", "bottom"}));
  board.write("USERS.DAT", user_record("01-01-80") + user_record("12-20-26"));
  const std::string report = "Illegal function call in module QUILMB10 at address 040A:0003";
  for (const TerminalOfSize size : kSizes) {
    SCOPED_TRACE(::testing::Message() << size.rows << " x " << size.columns);
    PtySession session({command(with_fake_clock(program_fake_clock(), "2026-12-22 12:00:00")),
                        board.dir(), size.rows, size.columns});
    session.screen().fill_with_old_text();
    ASSERT_TRUE(session.wait_for_key_wait());
    ASSERT_TRUE(session.wait_for_text("Hit any key to return to system"));
    std::vector<std::string> rows = {kBanner,
                                     "",
                                     kBullet + " Reading USERS.DAT",
                                     kBullet + " Generating STATS.ANS",
                                     kBullet + " Generating STATS.BBS",
                                     ""};
    if (size.columns < static_cast<int>(report.size())) {
      rows.push_back(report.substr(0, static_cast<std::size_t>(size.columns)));
      rows.push_back(report.substr(static_cast<std::size_t>(size.columns)));
    } else {
      rows.push_back(report);
    }
    rows.insert(rows.end(), {"", "Hit any key to return to system"});
    const int prompt_row = static_cast<int>(rows.size());
    EXPECT_EQ(session.cursor_row(), prompt_row);
    EXPECT_EQ(session.cursor_column(), 32);
    if (program_is_windows()) {
      EXPECT_EQ(session.row_text(prompt_row).substr(0, 31), rows.back());
    } else {
      expect_rows(session, rows);
      expect_nothing_beside_or_below(session);
    }

    session.send("x");
    ASSERT_EQ(session.wait_for_exit(), 5);
    EXPECT_EQ(session.cursor_column(), 1);
    // The line that explains it, and the shell's prompt after it, come below.
    if (program_is_windows()) continue;
    EXPECT_TRUE(session.row_text(prompt_row + 1).starts_with("quilmb: "))
        << session.row_text(prompt_row + 1);
  }
  if (program_is_windows()) GTEST_SKIP() << kWineRedrawsItsOwnBuffer;
}

}  // namespace
}  // namespace quilmb::testing
