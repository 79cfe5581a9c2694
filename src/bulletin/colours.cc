/*
 * Fills each colour string with one complete escape sequence; dark grey and yellow also switch on
 * bold, which the other six leave on.
 */
#include "bulletin/colours.h"

namespace quilmb::bulletin {

BulletinColours ansi_colours() {
  const std::string esc(1, '\x1b');
  return BulletinColours{
      .esc_dark_grey = esc + "[1;30m",
      .esc_blue = esc + "[34m",
      .esc_green = esc + "[32m",
      .esc_cyan = esc + "[36m",
      .esc_white = esc + "[37m",
      .esc_magenta = esc + "[35m",
      .esc_red = esc + "[31m",
      .esc_yellow = esc + "[1;33m",
  };
}

}  // namespace quilmb::bulletin
