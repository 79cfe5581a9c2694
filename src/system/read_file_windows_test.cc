// The user file read on Windows, run under wine: shared with the board.
#include "system/read_file_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <utility>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "system/files_testing.h"
#include "system/read_file.h"

namespace quilmb::system {
namespace {

namespace fs = std::filesystem;

// The board may hold the user file open, reading and writing; the run reads
// it all the same, in sequence and at offsets.
TEST_F(FilesTest, UserFileHeldOpenByTheBoardIsRead) {
  make_file("USERS.DAT", std::string(300, 'a') + "tail");
  const HANDLE board =
      CreateFileW(L"USERS.DAT", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(board, INVALID_HANDLE_VALUE);
  ReadFile file = ReadFile::open(RunWalks(), "users.dat");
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

// An administrator's run judges the configuration on the handle it then
// reads: a file put in its place while it is judged is not the one read.
TEST_F(FilesTest, TheFileJudgedIsTheFileRead) {
  make_file("QUILMB.CFG", "judged");
  make_file("OTHER.CFG", "put in its place");
  bool judged = false;
  FoundFile found = found_and_judged("quilmb.cfg", [&](HANDLE) {
    judged = true;
    MoveFileExW(L"OTHER.CFG", L"QUILMB.CFG", MOVEFILE_REPLACE_EXISTING);
  });
  EXPECT_TRUE(judged);
  ReadFile file = ReadFile::open_found(RunWalks(), std::move(found), "quilmb.cfg");
  char buffer[32] = {};
  EXPECT_EQ(std::string(buffer, file.read(buffer, sizeof buffer)), "judged");
  file.close();
}

// What cannot be opened is not judged, and the read says why; what the
// judge refuses is refused at once.
TEST_F(FilesTest, AFileNotOpenedIsNotJudgedAndItsReadFails) {
  fs::create_directory("FOLDER.CFG");
  for (const auto& [name, number] : {std::pair<const char*, int>{"MISSING.CFG", rt::kFileNotFound},
                                     {"FOLDER.CFG", rt::kPathFileAccessError}}) {
    SCOPED_TRACE(name);
    bool judged = false;
    FoundFile found = found_and_judged(name, [&](HANDLE) { judged = true; });
    EXPECT_FALSE(judged);
    EXPECT_EQ(
        rt::error_number_of([&] { ReadFile::open_found(RunWalks(), std::move(found), name); }),
        number);
  }
  make_file("QUILMB.CFG", "refused");
  EXPECT_EQ(rt::error_number_of([] {
              found_and_judged("QUILMB.CFG", [](HANDLE) { rt::fail(rt::kPathFileAccessError); });
            }),
            rt::kPathFileAccessError);
}

}  // namespace
}  // namespace quilmb::system
