// Hostile bytes in bulletin_base, which the progress display shows: on a real
// terminal emulator under a pseudo-terminal every cell holds the code page 437
// glyph the screen model holds, in the model's colours, and the cursor and
// the bells are the model's. So no byte reaches the terminal as a control:
// nothing moves, recolours or clears but by the console's own rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "app/run.h"
#include "board.h"
#include "launch.h"
#include "pty_session.h"
#include "reliability.h"
#include "rt/console.h"
#include "rt/cp437.h"
#include "rt/model_console_testing.h"
#include "rt/renderer.h"
#include "rt/screen.h"
#include "run/outcome.h"

namespace quilmb::testing {
namespace {

using rt::ModelConsole;

// The run of the program on the model, in the board's directory, ended as
// the program ends it: a run that stops ends with the error report and the
// key wait, answered at once. Gives the exit code.
int run_on_model(const Board& board, ModelConsole& model) {
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(board.dir());
  app::ReportEnd report_end;
  report_end.wait_for_key = [] {};
  system::RunWalks walks;
  const int exit_code = run::exit_status(app::run_to_end(model, {}, report_end, walks).outcome);
  std::filesystem::current_path(home);
  return exit_code;
}

bool is_control(const std::string& glyph) {
  const auto first = static_cast<unsigned char>(glyph[0]);
  const bool c1 = glyph.size() == 2 && first == 0xC2 && static_cast<unsigned char>(glyph[1]) < 0xA0;
  return first < 0x20 || first == 0x7F || c1;
}

std::string every_control_byte() {
  std::string bytes;
  for (int byte = 1; byte < 32; ++byte) {
    if (byte == 26) continue;  // Ctrl-Z would end QUILMB.CFG
    // A CR ends the line unless a LF stands right before it.
    bytes += byte == 13 ? std::string("\n\r") : std::string(1, static_cast<char>(byte));
    bytes += 'x';
  }
  return bytes;
}

TEST(TerminalSafety, ControlBytesInTheConfigurationShowAsGlyphs) {
  const struct {
    std::string what;
    std::string base;
  } cases[] = {
      {"escape sequences",
       "\x1b[2J\x1b[H\x1b[5;31;47mRED\x1b[0m\x1b]0;title\x07\x1b"
       "c\x1b[?25l"},
      {"line ends and bells", "A\n\rB\nC\x07\x07D"},
      {"tabs, backspace and delete", "\tT\x08\x08\x7fX\t"},
      {"cursor moves, home and form feed",
       "\x0b\x1c\x1d\x1e\x1fHOME\x0c"
       "after"},
      {"C1 controls and high bytes",
       "\x9b"
       "2J\x90\x9d\xff\xfe"},
      {"every control byte, past the screen's width", every_control_byte()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.write("QUILMB.CFG", config_text({"BBS", "", "", c.base, "top", "bottom"}));
    board.write("USERS.DAT", users_file(3, {"12-20-26"}));

    ModelConsole model;
    const int exit_code = run_on_model(board, model);
    // Standard error elsewhere: the line that explains a failure comes after
    // the screen, which is what the model holds (the line's own bytes are
    // shown safely, as tests/explanations_test.cc checks).
    std::vector<std::string> command = {"sh", "-c", "exec \"$@\" 2>/dev/null", "sh"};
    for (const std::string& word : program_command()) command.push_back(word);
    PtySession session({command, board.dir()});
    if (exit_code != 0) {
      ASSERT_TRUE(session.wait_for_key_wait());
      session.send("x");
    }
    ASSERT_EQ(session.wait_for_exit(), exit_code);
    for (int row = 1; row <= rt::kScreenHeight; ++row) {
      for (int column = 1; column <= rt::kScreenWidth; ++column) {
        const rt::Cell& cell = model.screen().cell(row, column);
        const TerminalCell shown = session.cell(row, column);
        std::string glyph;
        rt::append_cp437_glyph(glyph, cell.byte);
        ASSERT_EQ(shown.glyph, glyph) << row << "," << column;
        ASSERT_FALSE(is_control(shown.glyph)) << row << "," << column;
        ASSERT_EQ(shown.fg, rt::ansi_colour(cell.attribute & 7)) << row << "," << column;
        ASSERT_EQ(shown.bold, (cell.attribute & 8) != 0) << row << "," << column;
        ASSERT_EQ(shown.bg, rt::ansi_colour(cell.attribute >> 4 & 7)) << row << "," << column;
        ASSERT_EQ(shown.blink, (cell.attribute & 0x80) != 0) << row << "," << column;
      }
    }
    EXPECT_EQ(session.cursor_row(), model.screen().cursor_row());
    EXPECT_EQ(session.cursor_column(), std::min(model.screen().cursor_column(), rt::kScreenWidth));
    EXPECT_EQ(session.screen().bells(), model.bells());
  }
}

}  // namespace
}  // namespace quilmb::testing
