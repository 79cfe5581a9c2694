// The names of bulletins' new files, the rule that knows the leftovers of
// earlier runs by them and by their age, natively and under wine alike, in
// bytes as Linux names files and in UTF-16 as Windows does; and the sequence
// of a replacement on a fake directory, whose names, renames and leftovers a
// test sets as a real disk seldom lets it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "rt/error_testing.h"
#include "system/replacement_fake_testing.h"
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

// ---- The sequence on a fake directory: the names it tries, the renames it
// tries again, the leftovers it lists and judges, what it leaves on failure.

std::vector<std::string> names(std::string_view call, unsigned from, unsigned to) {
  std::vector<std::string> calls;
  for (unsigned tried = from; tried < to; ++tried) {
    calls.push_back(std::string(call) + ".STATS.ANS.77-" + std::to_string(tried));
  }
  return calls;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Writes "new" and puts it in place.
void replace_whole(Replacement& replacement) {
  DirectoryFlush directories;
  replacement.write("new");
  replacement.flush();
  replacement.put_in_place(directories);
}

TEST(ReplacementSequence, ATakenNameIsPassedForTheNextAndTheNewFileArmedUntilInPlace) {
  FakeDirectory dir;
  dir.taken = {".STATS.ANS.77-0", ".STATS.ANS.77-1"};
  {
    Replacement replacement = Replacement::create("STATS.ANS", new_file_in(dir));
    // A signal now finds the new file by the name it was given.
    remove_pending_replacements();
  }
  EXPECT_EQ(dir.calls, joined({names("make ", 0, 3),
                               {"look at .STATS.ANS.77-0", "look at .STATS.ANS.77-1",
                                "remove .STATS.ANS.77-2", "discard"}}));
  EXPECT_EQ(dir.target_bytes, "old");

  dir.calls.clear();
  Replacement replacement = Replacement::create("STATS.ANS", new_file_in(dir));
  replace_whole(replacement);
  remove_pending_replacements();  // finds nothing: the new file is the bulletin now
  EXPECT_EQ(
      dir.calls,
      joined({names("make ", 0, 3),
              {"look at .STATS.ANS.77-0", "look at .STATS.ANS.77-1", "rename 1", "in place"}}));
  EXPECT_EQ(dir.target_bytes, "new");
}

TEST(ReplacementSequence, EveryNameTakenFailsTheOpeningAndLeavesNothing) {
  FakeDirectory dir;
  for (const std::string& call : names("", 0, kMostNewFileNames)) dir.taken.insert(call);
  const rt::RunError error =
      rt::error_of([&] { Replacement::create("BULL\\STATS.ANS", new_file_in(dir)); });
  EXPECT_EQ(error.number(), rt::kPathFileAccessError);
  EXPECT_EQ(error.place().operation, rt::Operation::kOpen);
  EXPECT_EQ(error.file_name(), "BULL\\STATS.ANS");
  EXPECT_EQ(error.file_exists(), true);
  EXPECT_EQ(dir.calls, joined({names("make ", 0, kMostNewFileNames), {"discard"}}));
}

// Where the file system makes a new file without a name, it gets one only to
// be renamed, and is armed for a signal from then on.
TEST(ReplacementSequence, AnUnnamedNewFileIsNamedOnlyWhenPutInPlace) {
  FakeDirectory dir;
  dir.unnamed_files = true;
  dir.taken = {".STATS.ANS.77-0"};
  Replacement replacement = Replacement::create("STATS.ANS", new_file_in(dir));
  remove_pending_replacements();  // nothing to remove: it has no name
  replace_whole(replacement);
  EXPECT_EQ(dir.calls, joined({{"make unnamed", "look at .STATS.ANS.77-0"},
                               names("name ", 0, 2),
                               {"rename 1", "in place"}}));
  EXPECT_EQ(dir.target_bytes, "new");
}

// A rename refused while another run holds the bulletin is tried again after
// 1, 2, 4 ... 512 ms, then once more as the last try, whose refusal fails the
// replacement and leaves the old bulletin.
TEST(ReplacementSequence, ARefusedRenameIsTriedAgainForAboutASecond) {
  const std::vector<std::string> every_wait = {
      "rename 1",  "rename 2",   "rename 4",   "rename 8",   "rename 16", "rename 32",
      "rename 64", "rename 128", "rename 256", "rename 512", "rename 0"};
  const struct {
    int refused;
    bool for_good;
    std::size_t tries;
    bool replaced;
  } cases[] = {
      {0, false, 1, true},   {1, false, 2, true},    {3, false, 4, true},
      {10, false, 11, true}, {11, false, 11, false}, {0, true, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.refused << " refused, for good: " << c.for_good);
    FakeDirectory dir;
    dir.renames_refused_for_a_while = c.refused;
    dir.renames_refused_for_good = c.for_good;
    Replacement replacement = Replacement::create("STATS.ANS", new_file_in(dir));
    dir.calls.clear();
    if (c.replaced) {
      replace_whole(replacement);
    } else {
      const rt::RunError error = rt::error_of([&] { replace_whole(replacement); });
      EXPECT_EQ(error.number(), rt::kPermissionDenied);
      EXPECT_EQ(error.place().operation, rt::Operation::kReplace);
      EXPECT_EQ(error.file_name(), "STATS.ANS");
    }
    const std::vector<std::string> tries(every_wait.begin(),
                                         every_wait.begin() + static_cast<long>(c.tries));
    EXPECT_EQ(dir.calls, joined({tries, {c.replaced ? "in place" : "discard"}}));
    EXPECT_EQ(dir.target_bytes, c.replaced ? "new" : "old");
  }
}

// Only names of new files of this bulletin, not its own, are looked at; of
// those, is_leftover's are removed.
TEST(ReplacementSequence, TheLeftoversBesideTheTargetAreListedThenJudged) {
  using std::chrono::seconds;
  const FileTime made = FileTime(std::chrono::hours(1000));
  FakeDirectory dir;
  dir.beside = {
      {".STATS.ANS.12-0", {true, true, made - seconds(120)}},
      {".STATS.ANS.12-1", {true, true, made - seconds(30)}},
      {".STATS.ANS.13-0", {false, true, made - seconds(120)}},
      {".STATS.ANS.14-0", {true, false, made - seconds(120)}},
      {".STATS.BBS.12-0", {true, true, made - seconds(120)}},
      {"STATS.ANS.12-0", {true, true, made - seconds(120)}},
      {".STATS.ANS.12-0.bak", {true, true, made - seconds(120)}},
  };
  const Replacement replacement = Replacement::create("STATS.ANS", new_file_in(dir));
  EXPECT_EQ(dir.calls,
            (std::vector<std::string>{"make .STATS.ANS.77-0", "look at .STATS.ANS.12-0",
                                      "remove leftover .STATS.ANS.12-0", "look at .STATS.ANS.12-1",
                                      "look at .STATS.ANS.13-0", "look at .STATS.ANS.14-0"}));

  // Without the new file's time, or a listing, nothing is looked at.
  for (const bool listable : {false, true}) {
    SCOPED_TRACE(listable ? "no time of the new file" : "no listing");
    FakeDirectory unknown;
    unknown.beside = {{".STATS.ANS.12-0", {true, true, made - seconds(120)}}};
    unknown.listable = listable;
    if (listable) unknown.new_file_made.reset();
    const Replacement other = Replacement::create("STATS.ANS", new_file_in(unknown));
    EXPECT_EQ(unknown.calls, std::vector<std::string>{"make .STATS.ANS.77-0"});
  }
}

}  // namespace
}  // namespace quilmb::system
