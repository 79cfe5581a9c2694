/*
 * Compares the UTF-8 text appended for chosen screen bytes with the glyph expected, over control
 * codes, ASCII, letters, line drawing and signs.
 */
#include "rt/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace quilmb::rt {
namespace {

std::string glyph(std::uint8_t byte) {
  std::string text;
  append_cp437_glyph(text, byte);
  return text;
}

TEST(Cp437, WellKnownGlyphs) {
  struct Case {
    std::uint8_t byte;
    const char* glyph;
  };
  // Control codes must give their glyphs, so 10 is a picture and no line feed, while 0 and 32 both
  // give a blank. 225 is the sharp s and 230 the micro sign, not the Greek letters they resemble.
  const Case cases[] = {
      {0, " "},        {1, "\u263A"},   {2, "\u263B"},   {3, "\u2665"},   {7, "\u2022"},
      {8, "\u25D8"},   {9, "\u25CB"},   {10, "\u25D9"},  {13, "\u266A"},  {15, "\u263C"},
      {19, "\u203C"},  {20, "\u00B6"},  {21, "\u00A7"},  {24, "\u2191"},  {27, "\u2190"},
      {28, "\u221F"},  {31, "\u25BC"},  {32, " "},       {65, "A"},       {126, "~"},
      {127, "\u2302"}, {128, "\u00C7"}, {155, "\u00A2"}, {158, "\u20A7"}, {169, "\u2310"},
      {176, "\u2591"}, {179, "\u2502"}, {186, "\u2551"}, {187, "\u2557"}, {196, "\u2500"},
      {201, "\u2554"}, {205, "\u2550"}, {206, "\u256C"}, {219, "\u2588"}, {223, "\u2580"},
      {224, "\u03B1"}, {225, "\u00DF"}, {230, "\u00B5"}, {239, "\u2229"}, {240, "\u2261"},
      {249, "\u2219"}, {250, "\u00B7"}, {251, "\u221A"}, {252, "\u207F"}, {253, "\u00B2"},
      {254, "\u25A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(glyph(c.byte), c.glyph) << int{c.byte};
}

}  // namespace
}  // namespace quilmb::rt
