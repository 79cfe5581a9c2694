// The glyphs of code page 437 as the text screen shows them, control bytes
// included, for a terminal that speaks UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace quilmb::rt {

// The Unicode code point shown for a screen byte; 0 shows as a blank.
char32_t cp437_code_point(std::uint8_t byte);

// Appends the UTF-8 form of the byte's glyph.
void append_cp437_glyph(std::string& out, std::uint8_t byte);

}  // namespace quilmb::rt
