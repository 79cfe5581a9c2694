/*
 * Copies bytes one at a time, escaping the unprintable ones; a backslash is not doubled.
 */
#include "rt/safe_text.h"

#include <cstdio>

namespace quilmb::rt {

std::string safe_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    // Where char is signed, 0xC3 would otherwise be negative and count as below 0x20.
    const unsigned char value = static_cast<unsigned char>(byte);
    if (value >= 0x20 && value < 0x7F) {
      text += byte;
    } else {
      // Four characters and the terminating NUL.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", value);
      text += escaped;
    }
  }
  return text;
}

}  // namespace quilmb::rt
