// Bulletins replaced on Windows, run under wine: sharing with the board, the
// read-only attribute and attributes kept.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "system/files_testing.h"
#include "system/replacement.h"

namespace quilmb::system {
namespace {

namespace fs = std::filesystem;

TEST_F(FilesTest, ReplacementKeepsTheOldAttributesAndIsNotLeftHidden) {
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
}

// Each refusal leaves the old bulletin as it was and no new file.
TEST_F(FilesTest, RefusedReplacementsLeaveTheOldBulletin) {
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
  } refusals[] = {{"LOCKED.BBS", "Read-only file"}, {"DIR.ANS", "Is a directory"},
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
}

}  // namespace
}  // namespace quilmb::system
