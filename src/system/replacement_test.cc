// The names of bulletins' new files, the rule that knows the leftovers of
// earlier runs by them and by their age, natively and under wine alike, in
// bytes as Linux names files and in UTF-16 as Windows does.
#include <gtest/gtest.h>

#include <string>

#include "system/replacement_primitives.h"

namespace quilmb::system {
namespace {

std::wstring wide(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(NewFileNames, AreTheBulletinsNameTheProcessAndTheCount) {
  const struct {
    std::string target;
    std::uint32_t process;
    unsigned tried;
    std::string name;
  } cases[] = {
      {"STATS.ANS", 4242, 0, ".STATS.ANS.4242-0"},
      {"NEWS", 4294967295u, kMostNewFileNames - 1, ".NEWS.4294967295-99"},
      // A name as long as a directory entry takes is cut to leave room.
      {std::string(255, 'L'), 7, 3, "." + std::string(240, 'L') + ".7-3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(new_file_name(c.target, c.process, c.tried), c.name);
    EXPECT_EQ(new_file_name(wide(c.target), c.process, c.tried), wide(c.name));
  }
}

TEST(NewFileNames, KnowExactlyTheNamesARunGivesThatBulletin) {
  const struct {
    const char* entry;
    bool known;
  } cases[] = {
      {".STATS.ANS.4242-0", true},
      {".STATS.ANS.0-0", true},
      {".STATS.ANS.4294967295-99", true},
      {".STATS.ANS.4294967296-0", false},  // more than a process id holds
      {".STATS.ANS.4242-100", false},      // more names than a run tries
      {".STATS.ANS.04242-0", false},       // digits as no run writes them
      {".STATS.ANS.4242-00", false},
      {".STATS.ANS.4242-", false},
      {".STATS.ANS.-0", false},
      {".STATS.ANS.4242", false},
      {".STATS.ANS.4242-0-1", false},
      {".STATS.ANS.+4242-0", false},
      {".STATS.ANS.42a2-0", false},
      {".STATS.ANS.4242-0.bak", false},
      {".STATS.ANS.a1B2c3", false},  // the six letters of earlier Linux versions
      {"STATS.ANS.4242-0", false},
      {".STATS.ANS4242-0", false},
      {".STATS.BBS.4242-0", false},  // another bulletin's
      {".OLD.STATS.ANS.4242-0", false},
      {".stats.ans.4242-0", false},  // the name as another run wrote it
      {".STATS.ANS.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(is_new_file_name(c.entry, "STATS.ANS"), c.known);
    EXPECT_EQ(is_new_file_name(wide(c.entry), L"STATS.ANS"), c.known);
  }
  const std::string long_target(300, 'L');
  for (unsigned tried : {0u, 7u, kMostNewFileNames - 1}) {
    EXPECT_TRUE(is_new_file_name(new_file_name("STATS.BBS", 17, tried), "STATS.BBS"));
    EXPECT_TRUE(is_new_file_name(new_file_name(L"STATS.BBS", 17, tried), L"STATS.BBS"));
    EXPECT_TRUE(is_new_file_name(new_file_name(long_target, 17, tried), long_target));
  }
}

TEST(Leftovers, AreOnlyPlainFilesOfTheRunsUserUnchangedForAMinute) {
  using std::chrono::seconds;
  const FileTime made = seconds(1'000'000);
  const struct {
    LeftoverCandidate candidate;
    bool leftover;
  } cases[] = {
      {{true, true, made - seconds(60)}, true},
      {{true, true, made - seconds(3600 * 24 * 400)}, true},
      {{true, true, made - seconds(60) + FileTime(1)}, false},  // a run going on now
      {{true, true, made + seconds(5)}, false},
      {{false, true, made - seconds(120)}, false},  // a directory, a link, a device
      {{true, false, made - seconds(120)}, false},  // another user's
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_leftover(c.candidate, made), c.leftover)
        << "changed " << (made - c.candidate.changed).count() << " steps before";
  }
}

}  // namespace
}  // namespace quilmb::system
