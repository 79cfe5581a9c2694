#include "check/check.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <string_view>

#include "rt/output.h"
#include "rt/scratch_directory_testing.h"

namespace quilmb::check {
namespace {

// Standard output, where memory runs out once: at the nth write, as it would
// in building the text of that write.
class OutputOutOfMemoryAt final : public rt::Output {
 public:
  explicit OutputOutOfMemoryAt(int failing_write) : failing_write_(failing_write) {}
  void write(std::string_view bytes) override {
    if (++writes_ == failing_write_) throw std::bad_alloc();
    text += bytes;
  }
  void flush() override {}
  std::string text;

 private:
  int failing_write_;
  int writes_ = 0;
};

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

TEST(CheckBoard, MemoryRunningOutEndsTheCheckAsItEndsARun) {
  rt::ScratchDirectory board("check");
  board.enter();  // no QUILMB.CFG: the check goes on to its last line
  for (const int failing_write : {1, 3, 6}) {
    SCOPED_TRACE(failing_write);
    OutputOutOfMemoryAt out(failing_write);
    rt::StringOutput warnings;
    EXPECT_EQ(check_board(out, warnings), 14);
    EXPECT_TRUE(out.text.ends_with(
        "the check ran out of memory and stops: Out of string space in module QUILMB10 at"
        " address 0000:0000; exit status 14\n"))
        << out.text;
    EXPECT_EQ(out.text.find("the run would"), std::string::npos) << "nothing told after it";
  }
}

}  // namespace
}  // namespace quilmb::check
