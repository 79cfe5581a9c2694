/*
 * Makes text for people in two independent ways: safe_text escapes and bounds one value,
 * bounded_lines bounds each line of a whole text. Both take the elision's length off the bound
 * before they choose what to keep. bounded_lines escapes nothing, so a value's control bytes have
 * to go through safe_text first.
 */
#include "rt/safe_text.h"

#include <cstdio>

#include "rt/ascii.h"

namespace quilmb::rt {

namespace {

std::string elision(std::size_t length) { return "...[" + std::to_string(length) + " bytes]"; }

std::string shown_byte(char byte) {
  if (is_printable_ascii(byte)) return std::string(1, byte);
  char escaped[5];
  // Without the cast, a signed char 0x80 would print as FFFFFF80 and be cut to \xFF.
  std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(byte));
  return escaped;
}

// A byte that continues a UTF-8 character.
bool continues_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

std::string bounded_line(std::string_view line) {
  const bool ended = line.ends_with('\n');
  const std::string_view text = ended ? line.substr(0, line.size() - 1) : line;
  const std::string end = ended ? "\n" : "";
  if (text.size() + end.size() <= kLineBound) return std::string(line);
  const std::string cut_off = elision(text.size()) + end;
  // For 2000 bytes and an LF the ending takes 16, so 884 are kept; stepping back ends on a
  // character's first byte, which is dropped with the rest.
  std::size_t kept = kLineBound - cut_off.size();
  while (kept > 0 && continues_character(text[kept])) --kept;
  return std::string(text.substr(0, kept)) + cut_off;
}

}  // namespace

std::string safe_text(std::string_view bytes, std::size_t bound) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const std::string shown = shown_byte(bytes[at]);
    if (text.size() + shown.size() > bound) {
      // Cut back to leave room for the elision.
      const std::string cut_off = elision(bytes.size());
      std::string kept;
      // Starts over, as the text so far may fill the elision's room: ten 0xFF bytes at bound 20
      // keep one escape (4 + 13), not two (8 + 13).
      for (std::size_t i = 0; i < at; ++i) {
        const std::string piece = shown_byte(bytes[i]);
        if (kept.size() + piece.size() + cut_off.size() > bound) break;
        kept += piece;
      }
      return kept + cut_off;
    }
    text += shown;
  }
  return text;
}

std::string bounded_lines(std::string_view text) {
  std::string bounded;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    bounded += bounded_line(text.substr(0, length));
    text.remove_prefix(length);
  }
  return bounded;
}

}  // namespace quilmb::rt
