/*
 * Draws the run's progress on an rt::Console: stage_begins picks the drawing for a stage, and
 * ended adds the closing bullet. The names in the rows come from bulletins_, which config_read
 * fills, so the configuration has to be told before the scan begins. Rows stand at fixed positions
 * on the screen that kBoardUser cleared.
 */
#include "app/progress.h"

#include <string>

namespace quilmb::app {

namespace {

constexpr std::string_view kBullet = "\xFE";
constexpr int kBlack = 0;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kYellow = 14;
constexpr int kWhite = 15;
constexpr int kFirstRow = 3;
constexpr int kTextColumn = 3;

void draw_bullet(rt::Console& console, int row, int colour) {
  console.move_cursor(row, 1);
  console.set_colours(colour, kBlack);
  console.write_text(kBullet);
  console.end_line();
}

}  // namespace

void draw_banner(rt::Console& console) {
  console.set_colours(kBlack, kLightCyan);
  console.write_text(" Quillomanterbrisk v1.0 ");
  console.set_colours(kBlack, kWhite);
  console.write_text(" Oskadun Software ");
  console.end_line();
}

void draw_progress(rt::Console& console, ProgressState state,
                   const bulletin::Bulletins& bulletins) {
  const std::string texts[] = {"Reading USERS.DAT", "Generating " + bulletins[0].name,
                               "Generating " + bulletins[1].name};
  // Top to bottom, because a long text can spill into the next row. With a base of 64 bytes the
  // ".ANS" text is 11 + 64 + 4 = 79 bytes, too many for columns 3 to 80; it starts on row 5
  // instead, and row 5's bullet, drawn next, covers its G.
  for (int i = 0; i < 3; ++i) {
    const int row = kFirstRow + i;
    // States count from 1 and i from 0: kAnsiBulletin (2) matches i = 1, so row 4 is red.
    draw_bullet(console, row, static_cast<int>(state) == i + 1 ? kLightRed : kWhite);
    console.move_cursor(row, kTextColumn);
    console.set_colours(kYellow, kBlack);
    console.write_text(texts[i]);
    console.end_line();
  }
  console.flush();
}

void draw_finished(rt::Console& console) {
  draw_bullet(console, kFirstRow + 2, kWhite);
  console.flush();
}

// The user file's row says "USERS.DAT" whatever line 3 names, as the board
// expects, and the bulletins' rows are drawn from the first state on: the
// file a stage is about is already on the screen.
void ProgressDisplay::stage_begins(rt::Stage stage, std::string_view /*file*/) {
  switch (stage) {
    case rt::Stage::kBoardUser:
      console_.clear_screen();
      draw_banner(console_);
      console_.flush();
      return;
    case rt::Stage::kScan:
      draw_progress(console_, ProgressState::kReadingUsers, bulletins_);
      return;
    case rt::Stage::kAnsiBulletin:
      draw_progress(console_, ProgressState::kAnsiBulletin, bulletins_);
      return;
    case rt::Stage::kPlainBulletin:
      draw_progress(console_, ProgressState::kPlainBulletin, bulletins_);
      return;
    // Neither stage redraws, so the bullets stay as last drawn.
    case rt::Stage::kConfig:
    case rt::Stage::kShares: return;
  }
}

void ProgressDisplay::ended(const run::RunOutcome& outcome) {
  if (!outcome.failure) draw_finished(console_);
}

}  // namespace quilmb::app
