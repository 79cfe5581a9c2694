// Letters as DOS and the board's files know them: ASCII only, whatever the
// locale, so that a byte of code page 437 above 127 is never a letter.
#pragma once

namespace quilmb::rt {

constexpr bool is_ascii_letter(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// A byte that shows as itself in text for people: no control byte, no byte
// above 126.
constexpr bool is_printable_ascii(char byte) {
  const unsigned char value = static_cast<unsigned char>(byte);
  return value >= 0x20 && value < 0x7F;
}

constexpr char ascii_upper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

}  // namespace quilmb::rt
