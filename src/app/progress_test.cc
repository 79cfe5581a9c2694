#include "app/progress.h"

#include <gtest/gtest.h>

#include <string>

#include "rt/console.h"
#include "rt/model_console_testing.h"
#include "rt/output.h"

namespace quilmb::app {
namespace {

using namespace std::string_literals;

TEST(Progress, LongBulletinBasesPushTheGeneratingTextsDown) {
  struct Case {
    std::size_t base_length;
    int ans_row, ans_column;  // where ".ANS" ends
    int bbs_row, bbs_column;  // where "Generating ... .BBS" starts
    int cursor_row;
  };
  const Case cases[] = {
      {0, 4, 17, 5, 3, 6},
      {63, 4, 80, 5, 3, 6},  // 78 bytes from column 3 end in column 80
      {64, 5, 79, 6, 1, 7},  // 79 bytes start at row 5, the row-5 bullet covers their 'G'
      {70, 6, 5, 6, 1, 8},   // 85 bytes run on into row 6, then ".BBS" starts over them
  };
  for (const Case& c : cases) {
    rt::ModelConsole console;
    console.clear_screen();
    draw_progress(console, ProgressState::kAnsiBulletin,
                  bulletin::bulletins_of(std::string(c.base_length, '_')));
    const rt::Screen& screen = console.screen();
    const std::string label = "base of " + std::to_string(c.base_length);
    EXPECT_EQ(screen.cell(5, 1), (rt::Cell{0xFE, 15})) << label;
    EXPECT_EQ(screen.cell(5, 2).byte, c.base_length >= 64 ? 'e' : ' ') << label;
    EXPECT_EQ(screen.cell(c.bbs_row, c.bbs_column), (rt::Cell{'G', 14})) << label;
    if (c.base_length < 70) {
      EXPECT_EQ(screen.cell(c.ans_row, c.ans_column).byte, 'S') << label;
      EXPECT_EQ(screen.cell(c.ans_row, c.ans_column - 2).byte, 'A') << label;
    }
    EXPECT_EQ(screen.cursor_row(), c.cursor_row) << label;
    EXPECT_EQ(screen.cursor_column(), 1) << label;
  }
}

// A redirected run's stream: of the banner and what follows, the texts and
// line ends alone.
TEST(BannerOnAStream, OnlyTheTextsAndLineEndsAreWritten) {
  rt::StringOutput output;
  auto console = rt::make_stream_console(output);
  console->clear_screen();
  draw_banner(*console);
  console->move_cursor(3, 1);
  console->write_text("\xFE");
  console->end_line();
  console->write_text("a\nb\rc\0d\x1b[2J\t\a"s);
  EXPECT_EQ(output.text,
            " Quillomanterbrisk v1.0  Oskadun Software \r\n\xFE\r\na\r\nb\r\ncd\x1b[2J\t\a"s);
}

}  // namespace
}  // namespace quilmb::app
