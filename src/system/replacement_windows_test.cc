// Bulletins replaced on Windows, run under wine, by every way the system may
// take: the new file gone with a run that ends before it is in place, the
// leftovers of earlier runs, sharing with the board, the read-only
// attribute and attributes kept.
#include "system/replacement_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "rt/scratch_directory_testing.h"
#include "system/files_testing.h"
#include "system/replacement.h"

namespace quilmb::system {
namespace {

namespace fs = std::filesystem;

// The calls by handle a replacement may make, from all of them to none
// (a new file not marked, moved over by name). Wine refuses the POSIX ones
// itself, so there the first two ways are one.
struct Way {
  const char* what;
  HandleCalls calls;
};
void PrintTo(const Way& way, std::ostream* out) { *out << way.what; }
const Way kEveryCall = {"every call by handle", {}};
const Way kNoCall = {"no call by handle", {false, false, false, false}};
const Way kWays[] = {
    kEveryCall,
    {"no POSIX semantics", {false, true, false, true}},
    {"moved by name", {false, true, false, false}},
    kNoCall,
};

// Sets a file's last write `seconds` before now.
void make_aged(const fs::path& path, int seconds) {
  const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER then{{now.dwLowDateTime, now.dwHighDateTime}};
  then.QuadPart -= static_cast<ULONGLONG>(seconds) * 10'000'000;
  const FILETIME written{then.LowPart, then.HighPart};
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
  CloseHandle(file);
}

class ReplacementTest : public FilesTest {
 protected:
  ~ReplacementTest() override { handle_calls() = HandleCalls{}; }

  // Runs body once for each way, each time in a directory of its own.
  template <typename Body>
  void for_each_way(Body&& body) {
    for (const Way& way : kWays) {
      SCOPED_TRACE(way.what);
      handle_calls() = way.calls;
      fs::create_directory(dir() / way.what);
      fs::current_path(dir() / way.what);
      body();
      fs::current_path(dir());
    }
  }
};

TEST_F(ReplacementTest, KeepsTheOldAttributesAndIsNotLeftHidden) {
  for_each_way([] {
    make_file("OLD.ANS", "old");
    ASSERT_TRUE(SetFileAttributesW(L"OLD.ANS", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    replace("OLD.ANS", "new ansi");
    replace("NEW.BBS", "new plain");
    EXPECT_EQ(contents_of("OLD.ANS"), "new ansi");
    EXPECT_EQ(contents_of("NEW.BBS"), "new plain");
    EXPECT_EQ(GetFileAttributesW(L"OLD.ANS") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});
    EXPECT_EQ(GetFileAttributesW(L"NEW.BBS") & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(tree_of(), (std::set<std::string>{"NEW.BBS", "OLD.ANS"}));
  });
}

// A bulletin in a folder below the current one, named in another case than
// its file's: the rename through the folder's handle is taken (wine takes
// the plain one) and puts the new bytes in that very file, not beside it
// nor in the current folder.
TEST_F(ReplacementTest, TheRenameByHandleReplacesTheFileInItsFolder) {
  handle_calls() = kWays[1].calls;
  fs::create_directory("BULL");
  make_file("BULL/STATS.ANS", "old");
  replace("bull\\stats.ans", "new ansi");
  EXPECT_TRUE(handle_calls().rename);
  EXPECT_EQ(contents_of("BULL/STATS.ANS"), "new ansi");
  EXPECT_EQ(tree_of(), (std::set<std::string>{"BULL", "BULL/STATS.ANS"}));
}

// Each refusal leaves the old bulletin as it was and no new file; a bulletin
// the board holds open is refused once the retries are over, a read-only one
// at once.
TEST_F(ReplacementTest, RefusalsLeaveTheOldBulletin) {
  for_each_way([] {
    make_file("HELD.ANS", "old held");
    make_file("LOCKED.BBS", "old read-only");
    ASSERT_TRUE(SetFileAttributesW(L"LOCKED.BBS", FILE_ATTRIBUTE_READONLY));
    fs::create_directory("DIR.ANS");
    // The board holds the bulletin open without delete sharing.
    const HANDLE board = CreateFileW(L"HELD.ANS", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(board, INVALID_HANDLE_VALUE);
    const std::set<std::string> before = tree_of();

    const rt::RunError held = rt::error_of([] { replace("HELD.ANS", "new"); });
    EXPECT_EQ(held.number(), rt::kPermissionDenied);
    EXPECT_EQ(held.place().operation, rt::Operation::kReplace);
    CloseHandle(board);
    // In the words the run gives on POSIX.
    const struct {
      const char* name;
      const char* reason;
    } refusals[] = {{"LOCKED.BBS", "Read-only file"},
                    {"DIR.ANS", "Is a directory"},
                    {"DIR.ANS\\", "Is a directory"}};
    for (const auto& r : refusals) {
      SCOPED_TRACE(r.name);
      const rt::RunError refused = rt::error_of([&] { replace(r.name, "new"); });
      EXPECT_EQ(refused.number(), rt::kPathFileAccessError);
      EXPECT_EQ(refused.place().operation, rt::Operation::kOpen);
      EXPECT_EQ(refused.reason(), r.reason);
    }
    EXPECT_EQ(contents_of("HELD.ANS"), "old held");
    EXPECT_EQ(contents_of("LOCKED.BBS"), "old read-only");
    EXPECT_EQ(tree_of(), before);
    SetFileAttributesW(L"LOCKED.BBS", FILE_ATTRIBUTE_NORMAL);
  });
}

// The steps a run may end after, before its new file is in place.
enum class Step { kCreated, kWritten, kFlushed };
const Step kSteps[] = {Step::kCreated, Step::kWritten, Step::kFlushed};
const char* name_of(Step step) {
  return step == Step::kCreated ? "Created" : step == Step::kWritten ? "Written" : "Flushed";
}
void PrintTo(Step step, std::ostream* out) { *out << name_of(step); }

// A new file made and taken as far as step, and left there.
Replacement replacement_at(Step step) {
  Replacement replacement = Replacement::create(RunWalks(), "STATS.ANS");
  if (step != Step::kCreated) replacement.write("new");
  if (step == Step::kFlushed) replacement.flush();
  return replacement;
}

TEST_F(ReplacementTest, AbandonedAtAnyStepLeavesTheOldBulletinAndNoFile) {
  for_each_way([] {
    make_file("STATS.ANS", "old");
    for (const Step step : kSteps) {
      replacement_at(step);
      EXPECT_EQ(tree_of(), std::set<std::string>{"STATS.ANS"});
    }
    EXPECT_EQ(contents_of("STATS.ANS"), "old");
  });
}

// FilesTest's helpers, for a test that finds its directory itself.
struct Files : FilesTest {
  using FilesTest::contents_of;
  using FilesTest::make_file;
  using FilesTest::replace;
  using FilesTest::tree_of;
};

// A run that ends at once, as a killed one does, in a death test: its child
// runs the test again from its start, and works in its parent's directory,
// which it finds in the environment it inherits.
class EndedRunTest : public ::testing::Test {
 protected:
  EndedRunTest() {
    if (const char* parent = std::getenv(kParentDirectory)) {
      fs::current_path(parent);
      return;
    }
    scratch_.emplace("ended");
    scratch_->enter();
    _putenv_s(kParentDirectory, scratch_->path().string().c_str());
  }
  ~EndedRunTest() override {
    if (scratch_) _putenv_s(kParentDirectory, "");
  }

 private:
  static constexpr char kParentDirectory[] = "QUILMB_TEST_PARENT_DIRECTORY";
  std::optional<rt::ScratchDirectory> scratch_;
};

// Ended at a step before its new file is in place, by a way the system may
// take.
class ReplacementEnded : public EndedRunTest,
                         public ::testing::WithParamInterface<std::tuple<Way, Step>> {};

// The system removes the new file it marked when the process's handles
// close. A new file the system would not mark stays, hidden, and the next
// replacement clears it once it is a minute old.
TEST_P(ReplacementEnded, LeavesNoFileWhereTheSystemMarksIt) {
  const auto& [way, step] = GetParam();
  Files::make_file("STATS.ANS", "old");
  EXPECT_EXIT(
      {
        handle_calls() = way.calls;
        Replacement left = replacement_at(step);
        TerminateProcess(GetCurrentProcess(), 9);
      },
      ::testing::ExitedWithCode(9), "");
  std::set<std::string> left = Files::tree_of();
  EXPECT_EQ(left.size(), way.calls.deletion ? 1u : 2u);
  EXPECT_EQ(Files::contents_of("STATS.ANS"), "old");
  left.erase("STATS.ANS");
  for (const std::string& name : left) {
    EXPECT_NE(GetFileAttributesA(name.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u) << name;
    make_aged(name, 61);
  }
  Files::replace("STATS.ANS", "new");
  EXPECT_EQ(Files::tree_of(), std::set<std::string>{"STATS.ANS"});
  EXPECT_EQ(Files::contents_of("STATS.ANS"), "new");
}

std::string ended_name(const ::testing::TestParamInfo<std::tuple<Way, Step>>& info) {
  const Way& way = std::get<0>(info.param);
  const Step step = std::get<1>(info.param);
  return std::string(way.calls.deletion ? "Marked" : "NotMarked") + name_of(step);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, ReplacementEnded,
                         ::testing::Combine(::testing::Values(kEveryCall, kNoCall),
                                            ::testing::ValuesIn(kSteps)),
                         ended_name);

// A leftover that cannot be removed, or that is not a plain file of the
// pattern, is let be, and the bulletin is replaced all the same.
TEST_F(ReplacementTest, LetsBeALeftoverItMayNotRemove) {
  make_file("STATS.ANS", "old");
  make_file(".STATS.ANS.4242-0", "held by another program");
  make_file(".STATS.ANS.4242-1", "read-only");
  fs::create_directory(".STATS.ANS.4242-2");
  make_file(".STATS.ANS.4242-3", "left by a killed run");
  for (const char* name :
       {".STATS.ANS.4242-0", ".STATS.ANS.4242-1", ".STATS.ANS.4242-2", ".STATS.ANS.4242-3"}) {
    make_aged(name, 120);
  }
  ASSERT_TRUE(SetFileAttributesW(L".STATS.ANS.4242-1", FILE_ATTRIBUTE_READONLY));
  const HANDLE other = CreateFileW(L".STATS.ANS.4242-0", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  replace("STATS.ANS", "new");
  CloseHandle(other);
  EXPECT_EQ(contents_of("STATS.ANS"), "new");
  EXPECT_EQ(tree_of(), (std::set<std::string>{"STATS.ANS", ".STATS.ANS.4242-0", ".STATS.ANS.4242-1",
                                              ".STATS.ANS.4242-2"}));
  SetFileAttributesW(L".STATS.ANS.4242-1", FILE_ATTRIBUTE_NORMAL);
}

// A console closed, a logoff or a shutdown: the event thread removes the new
// files by name, which matters where the system would not mark them; the
// bulletins in place stay.
TEST_F(EndedRunTest, AfterAConsoleEventLeavesOnlyTheBulletinsInPlace) {
  EXPECT_EXIT(
      {
        handle_calls() = kNoCall.calls;
        DirectoryFlush directories;
        Replacement done = Replacement::create(RunWalks(), "ONE.BBS");
        done.write("complete");
        done.flush();
        done.put_in_place(directories);
        Replacement flushed = replacement_at(Step::kFlushed);
        Replacement written = Replacement::create(RunWalks(), "TWO.BBS");
        written.write("half");
        std::thread(remove_pending_replacements).join();
        TerminateProcess(GetCurrentProcess(), 9);
      },
      ::testing::ExitedWithCode(9), "");
  EXPECT_EQ(Files::tree_of(), std::set<std::string>{"ONE.BBS"});
  EXPECT_EQ(Files::contents_of("ONE.BBS"), "complete");
}

}  // namespace
}  // namespace quilmb::system
