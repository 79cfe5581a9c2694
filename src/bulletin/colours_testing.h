// For tests: a bulletin with its colour strings taken out, to hold the ANSI
// bulletin against the plain one.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "bulletin/colours.h"

namespace quilmb::bulletin {

// The bytes without any of the eight colour strings, each taken out in one
// pass from the start, in the order the struct holds them.
inline std::string without_colours(std::string_view bytes, const BulletinColours& colours) {
  std::string text(bytes);
  for (const std::string* colour :
       {&colours.esc_dark_grey, &colours.esc_blue, &colours.esc_green, &colours.esc_cyan,
        &colours.esc_white, &colours.esc_magenta, &colours.esc_red, &colours.esc_yellow}) {
    if (colour->empty()) continue;
    std::string out;
    for (std::size_t at = 0;;) {
      const std::size_t found = text.find(*colour, at);
      out.append(text, at, found == std::string::npos ? std::string::npos : found - at);
      if (found == std::string::npos) break;
      at = found + colour->size();
    }
    text = std::move(out);
  }
  return text;
}

}  // namespace quilmb::bulletin
