#include "check/check.h"

#include <gtest/gtest.h>

namespace quilmb::check {
namespace {

TEST(CheckRules, BytesThatLookLikeUtf8) {
  const struct {
    const char* bytes;
    bool expected;
  } cases[] = {
      {"Plain ASCII BBS", false},  {"Caf\xC3\xA9", true},  // two-byte letter
      {"\xE2\x94\x80 line", true},                         // three bytes
      {"\xF0\x9F\x98\x80", true},                          // four bytes
      {"\xB3\xC4\xDA box", false},                         // code page 437 drawing bytes
      {"end \xC3", false},                                 // cut short
      {"\xC0\xAF", false},                                 // over-long form
      {"\xE2\x94 x", false},                               // a continuation missing
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_utf8(c.bytes), c.expected) << c.bytes;
}

TEST(CheckRules, CallersSeeCodePage437) {
  EXPECT_EQ(as_callers_see("Caf\xC3\xA9"), "Caf\u251C\u2310");
}

}  // namespace
}  // namespace quilmb::check
