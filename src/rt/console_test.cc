#include <gtest/gtest.h>

#include <string>

#include "rt/console.h"
#include "rt/error.h"
#include "rt/error_testing.h"
#include "rt/output.h"
#include "rt/safe_text.h"

namespace quilmb::rt {
namespace {

using namespace std::string_literals;

TEST(StreamConsole, LongTextsStartAfterALineEndCountedFromTheStream) {
  struct Case {
    std::string before;  // written first, as one text
    std::size_t length;  // of the text that follows
    bool line_end_first;
  };
  const Case cases[] = {
      {std::string(70, 'a'), 10, false},  // ends in column 80
      {std::string(70, 'a'), 11, true},
      {"abc\n", 80, false},  // a line end inside a text counts
      {"ab\0\0"s, 78, false},  // left-out bytes take no column
      {"ab\0\0"s, 79, true},
      {"", 100, false},  // column 1 never gets a line end, and nothing breaks the text
      {"", 256, false},
      {std::string(90, 'a'), 1, true},  // past column 80 nothing fits
  };
  for (const Case& c : cases) {
    StringOutput output;
    auto console = make_stream_console(output);
    console->write_text(c.before);
    const std::size_t written = output.text.size();
    console->write_text(std::string(c.length, 'x'));
    const std::string added = output.text.substr(written);
    EXPECT_EQ(added, (c.line_end_first ? "\r\n" : "") + std::string(c.length, 'x'))
        << c.before.size() << " bytes then " << c.length;
  }
}

// A name of 32 KiB in a text (the progress display's) makes no line of the
// mail longer than the bound.
TEST(StreamConsole, ALineStaysWithinTheBound) {
  StringOutput output;
  auto console = make_stream_console(output);
  console->write_text("Generating ");
  console->write_text(std::string(32767, '\xFF') + ".ANS");
  console->end_line();
  console->write_text("next");
  console->end_line();
  // The name does not fit after the words: it starts a line of its own.
  EXPECT_TRUE(output.text.starts_with("Generating \r\n\xFF\xFF")) << output.text.substr(0, 20);
  EXPECT_TRUE(output.text.ends_with("\xFF...[32771 bytes]\r\nnext\r\n"));
  for (std::size_t at = 0, end; (end = output.text.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    EXPECT_LE(end + 2 - at, kLineBound);
  }
}

TEST(StreamConsole, StandardOutputBytesGoOutUnchanged) {
  StringOutput output;
  auto console = make_stream_console(output);
  console->write_stdout("\r\nFile not found\n\0\r"s);
  EXPECT_EQ(output.text, "\r\nFile not found\n\0\r"s);
}

TEST(StreamConsole, ChecksArgumentsThoughItDrawsNothing) {
  StringOutput output;
  auto console = make_stream_console(output);
  for (const auto& call : {+[](Console& c) { c.set_colours(32, 0); },
                           +[](Console& c) { c.set_colours(0, 16); },
                           +[](Console& c) { c.move_cursor(26, 1); },
                           +[](Console& c) { c.move_cursor(1, 0); }}) {
    EXPECT_EQ(error_of([&] { call(*console); }).number(), kIllegalFunctionCall);
  }
  EXPECT_EQ(output.text, "");
}

}  // namespace
}  // namespace quilmb::rt
