// The file layer on Windows, run under wine: sharing with the board, the
// read-only attribute, attributes kept, drives, and code page 437 names.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "system/files.h"

namespace quilmb::system {
namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh directory of its own, made the current one.
class WindowsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("quilmb-files-" + std::to_string(GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_);
  }

  static void write(const fs::path& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every entry of the directory, hidden ones included.
  std::set<std::wstring> entries() const {
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }
  static void replace(std::string_view name, const std::string& bytes) {
    Replacement file = Replacement::create(name);
    file.write(bytes);
    file.flush();
    DirectoryFlush directories;
    file.put_in_place(directories);
  }

 private:
  fs::path old_cwd_;
  fs::path dir_;
};

// The board may hold the user file open, reading and writing; the run reads
// it all the same, in sequence and at offsets.
TEST_F(WindowsFilesTest, UserFileHeldOpenByTheBoardIsRead) {
  write("USERS.DAT", std::string(300, 'a') + "tail");
  const HANDLE board = CreateFileW(L"USERS.DAT", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
  ASSERT_NE(board, INVALID_HANDLE_VALUE);
  ReadFile file = ReadFile::open("users.dat");
  EXPECT_EQ(file.length(), 304u);
  char buffer[8] = {};
  EXPECT_EQ(file.read_at(300, buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  EXPECT_EQ(file.read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "aa");
  EXPECT_EQ(file.read_at(400, buffer, sizeof buffer), 0u);
  file.close();
  CloseHandle(board);
}

TEST_F(WindowsFilesTest, ReplacementKeepsTheOldAttributesAndIsNotLeftHidden) {
  write("OLD.ANS", "old");
  ASSERT_TRUE(SetFileAttributesW(L"OLD.ANS", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  replace("OLD.ANS", "new ansi");
  replace("NEW.BBS", "new plain");
  EXPECT_EQ(read("OLD.ANS"), "new ansi");
  EXPECT_EQ(read("NEW.BBS"), "new plain");
  EXPECT_EQ(GetFileAttributesW(L"OLD.ANS") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});
  EXPECT_EQ(GetFileAttributesW(L"NEW.BBS") & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(entries(), (std::set<std::wstring>{L"NEW.BBS", L"OLD.ANS"}));
}

// Each refusal leaves the old bulletin as it was and no new file.
TEST_F(WindowsFilesTest, RefusedReplacementsLeaveTheOldBulletin) {
  write("HELD.ANS", "old held");
  write("LOCKED.BBS", "old read-only");
  ASSERT_TRUE(SetFileAttributesW(L"LOCKED.BBS", FILE_ATTRIBUTE_READONLY));
  fs::create_directory("DIR.ANS");
  // The board holds the bulletin open without delete sharing.
  const HANDLE board = CreateFileW(L"HELD.ANS", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(board, INVALID_HANDLE_VALUE);
  const std::set<std::wstring> before = entries();

  const rt::RunError held = rt::error_of([] { replace("HELD.ANS", "new"); });
  EXPECT_EQ(held.number(), rt::kPermissionDenied);
  EXPECT_EQ(held.place().operation, rt::Operation::kReplace);
  CloseHandle(board);
  for (const char* name : {"LOCKED.BBS", "DIR.ANS"}) {
    const rt::RunError refused = rt::error_of([name] { replace(name, "new"); });
    EXPECT_EQ(refused.number(), rt::kPathFileAccessError) << name;
    EXPECT_EQ(refused.place().operation, rt::Operation::kOpen) << name;
  }
  EXPECT_EQ(read("HELD.ANS"), "old held");
  EXPECT_EQ(read("LOCKED.BBS"), "old read-only");
  EXPECT_EQ(entries(), before);
}

TEST_F(WindowsFilesTest, DrivesPathsAndNames) {
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"Q:USERS.DAT", rt::kDeviceUnavailable},  // no drive Q:
      {"Q:\\BBS\\USERS.DAT", rt::kDeviceUnavailable},
      {"NOWHERE\\USERS.DAT", rt::kPathNotFound},
      {"USERS.DAT", rt::kFileNotFound},
      {"US|ERS.DAT", rt::kBadFileName},
      {".", rt::kPathFileAccessError},  // a directory
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::error_of([&] { ReadFile::open(c.name); }).number(), c.number) << c.name;
  }
  EXPECT_EQ(rt::error_of([] { Replacement::create("Q:\\STATS.ANS"); }).number(),
            rt::kDeviceUnavailable);
  EXPECT_EQ(rt::error_of([] { Replacement::create("NOWHERE\\STATS.ANS"); }).number(),
            rt::kPathNotFound);
}

// The configuration's bytes are code page 437: 0x81 is u with diaeresis.
TEST_F(WindowsFilesTest, NamesAreCodePage437) {
  replace("M\x81SLI.ANS", "bytes");
  EXPECT_EQ(read(L"M\u00FCSLI.ANS"), "bytes");
  EXPECT_EQ(ReadFile::open("m\x81sli.ans").length(), 5u);
}

}  // namespace
}  // namespace quilmb::system
