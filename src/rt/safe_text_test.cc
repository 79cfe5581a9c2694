#include "rt/safe_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quilmb::rt {
namespace {

TEST(SafeText, BytesOutsidePrintableAsciiShowEscaped) {
  EXPECT_EQ(safe_text("BULLETIN/STATS"), "BULLETIN/STATS");
  EXPECT_EQ(safe_text(std::string("a\nb\x1B[2J\0\xFF", 9)), "a\\x0Ab\\x1B[2J\\x00\\xFF");
}

// A value longer than its bound shows as much as fits with its length, and
// never half an escape.
TEST(SafeText, ALongValueIsCutWithItsLength) {
  const struct {
    std::string what;
    std::string bytes;
    std::size_t bound;
    std::string shown;
  } cases[] = {
      {"as long as the bound", std::string(20, 'N'), 20, std::string(20, 'N')},
      {"one byte over", std::string(21, 'N'), 20, std::string(7, 'N') + "...[21 bytes]"},
      {"escapes that would be cut", std::string(10, '\xFF'), 20, "\\xFF...[10 bytes]"},
      {"line 4 of 32767 bytes of 0xFF", std::string(32767, '\xFF'), kValueBound,
       [] {
         std::string shown;
         while (shown.size() + 4 + 16 <= kValueBound) shown += "\\xFF";
         return shown + "...[32767 bytes]";
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shown = safe_text(c.bytes, c.bound);
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(shown.size(), c.bound);
  }
}

TEST(SafeText, EachLineIsBoundedItsLfKept) {
  const std::string fits(kLineBound - 1, 'a');
  EXPECT_EQ(bounded_lines(fits + "\n"), fits + "\n");
  EXPECT_EQ(bounded_lines(fits + "a"), fits + "a");  // no LF: the bound is the line's alone

  const std::string suffix = "...[2000 bytes]\n";
  const std::string cut = bounded_lines(std::string(2000, 'b') + "\nshort\n");
  EXPECT_EQ(cut, std::string(kLineBound - suffix.size(), 'b') + suffix + "short\n");

  // A character of UTF-8 is never cut in two: the cut goes back to its start.
  std::string wide = "x";
  while (wide.size() < 2 * kLineBound) wide += "\xC3\xA9";
  const std::string bounded = bounded_lines(wide + "\n");
  EXPECT_LE(bounded.size(), kLineBound);
  const std::size_t kept = bounded.find("...[");
  ASSERT_NE(kept, std::string::npos);
  EXPECT_EQ(kept % 2, 1u) << "x and whole characters of two bytes";
  EXPECT_TRUE(bounded.ends_with("...[" + std::to_string(wide.size()) + " bytes]\n")) << bounded;
}

}  // namespace
}  // namespace quilmb::rt
