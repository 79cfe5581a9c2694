/*
 * Checks the UTF-8 encoder on both sides of each change of length, such as 0x7FF with two bytes
 * and 0x800 with three.
 */
#include "rt/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace quilmb::rt {
namespace {

TEST(Utf8, EachCodePointTakesTheFewestBytesItsRangeAllows) {
  const struct {
    char32_t code;
    const char* bytes;
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2302, "\xE2\x8C\x82"},  // the house glyph of byte 127
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    // The x already in the string shows that the bytes are appended and do not replace it.
    std::string out = "x";
    append_utf8(out, c.code);
    EXPECT_EQ(out, std::string("x") + c.bytes) << std::hex << static_cast<unsigned>(c.code);
  }
}

}  // namespace
}  // namespace quilmb::rt
