// The user file read on Windows, run under wine: shared with the board.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "system/files_testing.h"
#include "system/read_file.h"

namespace quilmb::system {
namespace {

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

}  // namespace
}  // namespace quilmb::system
