// The names of bulletins' new files on Windows and the rule that knows the
// leftovers of earlier runs by them, natively and under wine alike.
#include "system/replacement.h"

#include <gtest/gtest.h>

#include <string>

namespace quilmb::system {
namespace {

// The ASCII names of the cases, for the messages.
std::string narrow(std::wstring_view name) { return std::string(name.begin(), name.end()); }

TEST(WindowsNewFileNames, AreTheBulletinsNameTheProcessAndTheCount) {
  EXPECT_EQ(windows_new_file_name(L"STATS.ANS", 4242, 0), L".STATS.ANS.4242-0");
  EXPECT_EQ(windows_new_file_name(L"NEWS", 4294967295u, kMostWindowsNameTries - 1),
            L".NEWS.4294967295-99");
}

TEST(WindowsNewFileNames, KnowExactlyTheNamesARunGivesThatBulletin) {
  const struct {
    const wchar_t* entry;
    bool known;
  } cases[] = {
      {L".STATS.ANS.4242-0", true},
      {L".STATS.ANS.0-0", true},
      {L".STATS.ANS.4294967295-99", true},
      {L".STATS.ANS.4294967296-0", false},  // more than a process id holds
      {L".STATS.ANS.4242-100", false},      // more names than a run tries
      {L".STATS.ANS.04242-0", false},       // digits as no run writes them
      {L".STATS.ANS.4242-00", false},
      {L".STATS.ANS.4242-", false},
      {L".STATS.ANS.-0", false},
      {L".STATS.ANS.4242", false},
      {L".STATS.ANS.4242-0-1", false},
      {L".STATS.ANS.+4242-0", false},
      {L".STATS.ANS.42a2-0", false},
      {L".STATS.ANS.4242-0.bak", false},
      {L".STATS.ANS.a1B2c3", false},  // the POSIX pattern
      {L"STATS.ANS.4242-0", false},
      {L".STATS.ANS4242-0", false},
      {L".STATS.BBS.4242-0", false},  // another bulletin's
      {L".OLD.STATS.ANS.4242-0", false},
      {L".stats.ans.4242-0", false},  // the name as another run wrote it
      {L".STATS.ANS.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.entry));
    EXPECT_EQ(is_windows_new_file_name(c.entry, L"STATS.ANS"), c.known);
  }
  for (unsigned tried : {0u, 7u, kMostWindowsNameTries - 1}) {
    EXPECT_TRUE(
        is_windows_new_file_name(windows_new_file_name(L"STATS.BBS", 17, tried), L"STATS.BBS"));
  }
}

}  // namespace
}  // namespace quilmb::system
