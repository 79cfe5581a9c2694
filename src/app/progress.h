// The banner and the three-row progress display: a red bullet marks the
// stage that is running, white bullets the others.
#pragma once

#include <string_view>

#include "rt/console.h"

namespace quilmb::app {

enum class ProgressState {
  kReadingUsers = 1,   // user scan and shares
  kAnsiBulletin = 2,
  kPlainBulletin = 3,
};

void draw_banner(rt::Console& console);

// Redraws all three rows, bullet and text, for the state.
void draw_progress(rt::Console& console, ProgressState state, std::string_view bulletin_base);

// Turns the last bullet white once the plain bulletin is written.
void draw_finished(rt::Console& console);

}  // namespace quilmb::app
