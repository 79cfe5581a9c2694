/*
 * Checks ReadFile through its public calls alone: which names it refuses and with what error, what
 * sequential and offset reads return up to and past the end, and whether lengths and offsets hold
 * above 4 GiB. Each case makes its own files first.
 */
#include "system/read_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "system/files_testing.h"

namespace quilmb::system {
namespace {

namespace fs = std::filesystem;

TEST_F(FilesTest, OpenForReadingRefusals) {
  fs::create_directory("QUILMB.CFG");
  const struct {
    std::string name;
    int expected;
  } cases[] = {
      {"USERS.DAT", rt::kFileNotFound},
      {"quilmb.cfg", rt::kPathFileAccessError},  // a directory
      {"NOPE\\USERS.DAT", rt::kPathNotFound},
      {"USERS?.DAT", rt::kBadFileName},
      {"C:USERS.DAT", rt::kDeviceUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    const rt::RunError error = rt::error_of([&] { ReadFile::open(c.name); });
    EXPECT_EQ(error.number(), c.expected);
    EXPECT_EQ(error.place().operation, rt::Operation::kOpen);
  }
  // Opening for reading must leave no new file behind.
  EXPECT_FALSE(fs::exists("USERS.DAT"));
}

TEST_F(FilesTest, ReadsInSequenceAndAtOffsetsShortOnlyAtTheEnd) {
  std::string bytes;
  // A period of 251 keeps equal bytes from lining up with the 300-byte reads, so a misplaced block
  // is noticed.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 251);
  fs::create_directory("Bbs");
  make_file("Bbs/users.dat", bytes);

  ReadFile file = ReadFile::open("BBS\\USERS.DAT");
  EXPECT_EQ(file.length(), 1000u);

  std::string read_back;
  std::vector<std::size_t> counts;
  char buffer[300];
  std::size_t got;
  do {
    got = file.read(buffer, sizeof buffer);
    counts.push_back(got);
    read_back.append(buffer, got);
  } while (got > 0);
  // 1000 bytes make three full buffers, a rest of 100, and the 0 that ends the loop.
  EXPECT_EQ(counts, (std::vector<std::size_t>{300, 300, 300, 100, 0}));
  EXPECT_EQ(read_back, bytes);

  const struct {
    std::uint64_t offset;
    std::size_t size;
    std::size_t expected;
  } reads[] = {
      {0, 300, 300}, {250, 10, 10}, {900, 300, 100}, {999, 300, 1}, {1000, 300, 0},
      {UINT64_MAX, 300, 0},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE("offset " + std::to_string(r.offset));
    ASSERT_EQ(file.read_at(r.offset, buffer, r.size), r.expected);
    // The start is capped at the size because substr throws beyond it.
    EXPECT_EQ(std::string(buffer, r.expected),
              bytes.substr(std::min<std::uint64_t>(r.offset, bytes.size()), r.expected));
  }
  file.close();
}

TEST_F(FilesTest, LengthAndOffsetsBeyondFourGigabytes) {
  constexpr std::uint64_t kLength = (std::uint64_t{5} << 30) + 3;
  make_file("big.dat", "");
  // truncate lengthens the file without writing its 5 GiB; where the system refuses that, the test
  // is skipped, not failed.
  if (truncate("big.dat", kLength - 3) != 0) GTEST_SKIP() << "no sparse file of 5 GiB here";
  std::ofstream("big.dat", std::ios::binary | std::ios::app) << "END";

  ReadFile file = ReadFile::open("BIG.DAT");
  EXPECT_EQ(file.length(), kLength);
  char buffer[10];
  // The three bytes appended after the hole are the last ones, so a request for ten stops at 3.
  ASSERT_EQ(file.read_at(kLength - 3, buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "END");
}

}  // namespace
}  // namespace quilmb::system
