#include "rt/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace quilmb::rt {
namespace {

// Only the 52 ASCII letters are letters: the bytes beside their ranges and
// code page 437's letters above 127 (here a-acute and the German sharp s)
// stay as they are, whatever the locale and the signedness of char.
TEST(Ascii, OnlyTheAsciiLettersAreLettersAndChangeCase) {
  const struct {
    char byte;
    bool letter;
    char upper;
  } cases[] = {
      {'a', true, 'A'},    {'z', true, 'Z'},  {'A', true, 'A'},        {'Z', true, 'Z'},
      {'m', true, 'M'},    {'`', false, '`'}, {'{', false, '{'},       {'@', false, '@'},
      {'[', false, '['},   {'5', false, '5'}, {'\xA0', false, '\xA0'}, {'\xE1', false, '\xE1'},
      {'\0', false, '\0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(c.byte)));
    EXPECT_EQ(is_ascii_letter(c.byte), c.letter);
    EXPECT_EQ(ascii_upper(c.byte), c.upper);
  }
}

}  // namespace
}  // namespace quilmb::rt
