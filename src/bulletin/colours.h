// The eight colour strings of the ANSI bulletin; all empty for the plain one.
#pragma once

#include <string>

namespace quilmb::bulletin {

struct BulletinColours {
  std::string esc_dark_grey;
  std::string esc_blue;
  std::string esc_green;
  std::string esc_cyan;
  std::string esc_white;
  std::string esc_magenta;
  std::string esc_red;
  std::string esc_yellow;
};

// Byte 27 joined with each select-graphic-rendition text.
BulletinColours ansi_colours();

}  // namespace quilmb::bulletin
