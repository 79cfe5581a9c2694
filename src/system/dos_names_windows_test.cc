// DOS names on Windows, run under wine: drives, paths and code page 437.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "system/dos_names.h"
#include "system/files_testing.h"
#include "system/read_file.h"
#include "system/replacement.h"

namespace quilmb::system {
namespace {

TEST_F(FilesTest, DrivesPathsAndNames) {
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"Q:USERS.DAT", rt::kDeviceUnavailable},    // no drive Q:
      {"Q:\\BBS\\USERS.DAT", rt::kPathNotFound},  // as on Linux: a separator after Q:
      {"NOWHERE\\USERS.DAT", rt::kPathNotFound}, {"USERS.DAT", rt::kFileNotFound},
      {"US|ERS.DAT", rt::kBadFileName},          {".", rt::kPathFileAccessError},  // a directory
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::error_of([&] { ReadFile::open(RunWalks(), c.name); }).number(), c.number)
        << c.name;
  }
  EXPECT_EQ(rt::error_of([] { ReadFile::open(RunWalks(), "."); }).reason(), "Is a directory");
  EXPECT_EQ(rt::error_of([] { Replacement::create(RunWalks(), "Q:\\STATS.ANS"); }).number(),
            rt::kPathNotFound);
  EXPECT_EQ(rt::error_of([] { Replacement::create(RunWalks(), "Q:STATS.ANS"); }).number(),
            rt::kDeviceUnavailable);
  EXPECT_EQ(rt::error_of([] { Replacement::create(RunWalks(), "NOWHERE\\STATS.ANS"); }).number(),
            rt::kPathNotFound);
}

// The configuration's bytes are code page 437: 0x81 is u with diaeresis.
TEST_F(FilesTest, NamesAreCodePage437) {
  replace("M\x81SLI.ANS", "bytes");
  EXPECT_EQ(contents_of(L"M\u00FCSLI.ANS"), "bytes");
  EXPECT_EQ(ReadFile::open(RunWalks(), "m\x81sli.ans").length(), 5u);
}

}  // namespace
}  // namespace quilmb::system
