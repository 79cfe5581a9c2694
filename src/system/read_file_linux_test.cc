/*
 * Puts DOS names through the walk and ReadFile against real files, links and directories made
 * afresh by the cases. They cover the host path a name leads to, the error number and reason of a
 * refusal, the links that may be crossed between users, and the bytes, counts and lengths a read
 * gives back. Entries are made under host names and mostly opened in another case, so the matching
 * of names is exercised throughout.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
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
#include "system/read_file.h"
#include "system/safe_walk_linux.h"

namespace quilmb::system {
namespace {

namespace fs = std::filesystem;

// The host path is where the walk for reading ends, as --check shows it;
// the file opened for reading carries the path of that very walk.
TEST_F(FilesTest, HostPathMatchesComponentsWithoutRegardToCase) {
  fs::create_directories("Data");
  make_file("Data/Users.dat", "");
  // Three directories that differ only in case: bBs matches none exactly, so BBS wins, as capitals
  // sort before small letters in ASCII.
  for (const char* name : {"bbs", "BBS", "Bbs"}) fs::create_directory(name);
  make_file("STATS.BBS", "");
  make_file("stats.bbs", "");
  make_file("sTATS.BBS", "");
  fs::create_symlink("Data/Users.dat", "link.dat");

  // Canonical, so that the expected absolute path has no link in it that the walk would have
  // resolved.
  const std::string absolute = fs::canonical(dir()).string();
  const struct {
    std::string name;
    std::string expected;
    bool exists = true;
  } cases[] = {
      {"DATA\\USERS.DAT", "Data/Users.dat"},
      {"data/users.dat", "Data/Users.dat"},
      {"Data\\Users.dat", "Data/Users.dat"},
      {"bBs\\x", "BBS/x", false},  // several candidates: the first in byte order
      {"bbs\\x", "bbs/x", false},  // as written when it exists
      {"Stats.Bbs", "STATS.BBS"},
      {"stats.bbs", "stats.bbs"},
      {"DATA\\New.Txt", "Data/New.Txt", false},  // a new file keeps its name as written
      {"DATA\\\\USERS.DAT", "Data/Users.dat"},
      {".\\DATA\\..\\data\\USERS.DAT", "Data/../Data/Users.dat"},
      {"LINK.DAT", "Data/Users.dat"},  // the file a link leads to
      {absolute + "\\DATA\\USERS.DAT", absolute + "/Data/Users.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    // The walk gives a path for a missing last entry too, so it is checked for each case; only
    // files that exist can also be opened.
    EXPECT_EQ(walk_to_entry(RunWalks(), c.name).path(), c.expected);
    if (c.exists) {
      EXPECT_EQ(ReadFile::open(RunWalks(), c.name).host_path(), c.expected);
    }
  }
}

TEST_F(FilesTest, HostPathRefusesMissingDirectoriesAndOverlongNames) {
  make_file("USERS.DAT", "");
  // A link that leads nowhere: used as a directory in GONE\X, it counts as a missing path.
  fs::create_symlink("nowhere", "gone");
  fs::create_directory("Data");
  // Linux file systems commonly allow 255 bytes for one name, so 300 is refused as a bad name.
  // Behind the missing NOPE the same name gives Path not found, as the walk fails at the directory
  // first.
  const struct {
    std::string name;
    int expected;
  } cases[] = {
      {"NOPE\\USERS.DAT", rt::kPathNotFound},
      {"NOPE\\DEEPER\\USERS.DAT", rt::kPathNotFound},
      {"users.dat\\X", rt::kPathNotFound},  // a file where a directory is needed
      {"GONE\\X", rt::kPathNotFound},
      {std::string(300, 'a'), rt::kBadFileName},
      {"NOPE\\" + std::string(300, 'a'), rt::kPathNotFound},
      {"DATA\\", rt::kPathFileAccessError},  // a directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    EXPECT_EQ(rt::error_number_of([&] { walk_to_entry(RunWalks(), c.name); }), c.expected);
  }
}

TEST_F(FilesTest, OpenForReadingRefusals) {
  fs::create_directory("QUILMB.CFG");
  // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here: a
  // reader that opened before judging could hang the test.
  ASSERT_EQ(mkfifo("PIPE.DAT", 0600), 0);
  fs::create_symlink("/dev/null", "DEVICE.DAT");
  const struct {
    std::string name;
    int expected;
    const char* reason = nullptr;  // the run's own words, as on Windows
  } cases[] = {
      {"USERS.DAT", rt::kFileNotFound},
      {"quilmb.cfg", rt::kPathFileAccessError, "Is a directory"},
      {"PIPE.DAT", rt::kPathFileAccessError, "Not a regular file"},  // and no wait for a writer
      {"DEVICE.DAT", rt::kPathFileAccessError, "Not a regular file"},
      {"NOPE\\USERS.DAT", rt::kPathNotFound},
      {"USERS?.DAT", rt::kBadFileName},
      {"C:USERS.DAT", rt::kDeviceUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    const rt::RunError error = rt::error_of([&] { ReadFile::open(RunWalks(), c.name); });
    EXPECT_EQ(error.number(), c.expected);
    EXPECT_EQ(error.place().operation, rt::Operation::kOpen);
    if (c.reason != nullptr) {
      EXPECT_EQ(error.reason(), c.reason);
    }
  }
  // The refused open of a missing file must not have created it.
  EXPECT_FALSE(fs::exists("USERS.DAT"));
}

// A read takes the walk's steps as a bulletin's does: a link of the run's
// own user, absolute ones too, leads anywhere; one of another user's only to
// that user's own entries. As root, the board and its links are nobody's and
// one of them leads to a file of root's.
TEST_F(FilesTest, ReadsTakeOnlySafeSteps) {
  fs::create_directories("board/real");
  make_file("board/real/users.dat", "records");
  make_file("root.cfg", "root's");
  // USERS.DAT leads to HOP and HOP to real/users.dat, so the read has to follow two links in a
  // row.
  fs::create_symlink("real/users.dat", "board/HOP");
  fs::create_symlink("HOP", "board/USERS.DAT");
  fs::create_symlink(fs::absolute("root.cfg"), "board/QUILMB.CFG");
  fs::create_symlink(fs::absolute("root.cfg"), "OWN.CFG");
  // Only root may give entries away. For another user all entries keep one owner, so no step
  // crosses between users and all three reads succeed.
  const bool root = geteuid() == 0;
  if (root) {
    for (const char* name : {"board", "board/real", "board/real/users.dat", "board/HOP",
                             "board/USERS.DAT", "board/QUILMB.CFG"}) {
      // lchown changes the link itself; chown would follow it and give away root.cfg, which must
      // stay root's for the refusal.
      ASSERT_EQ(lchown(name, 65534, 65534), 0) << name;
    }
  }
  const struct {
    const char* name;
    std::string bytes;  // empty: refused
  } cases[] = {
      {"BOARD\\USERS.DAT", "records"},
      {"OWN.CFG", "root's"},
      {"BOARD\\QUILMB.CFG", root ? "" : "root's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes.empty()) {
      const rt::RunError error = rt::error_of([&] { ReadFile::open(RunWalks(), c.name); });
      EXPECT_EQ(error.number(), rt::kPathFileAccessError);
      EXPECT_EQ(error.reason(), "a directory or link of one user leads to an entry of another's");
      continue;
    }
    ReadFile file = ReadFile::open(RunWalks(), c.name);
    // Longer than either content, so the count returned (7 for "records", 6 for "root's") trims
    // the string to what was read.
    std::string bytes(16, '\0');
    bytes.resize(file.read(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST_F(FilesTest, ReadsInSequenceAndAtOffsetsShortOnlyAtTheEnd) {
  std::string bytes;
  // The pattern repeats every 251 bytes, out of step with the 300-byte buffer: byte 300 is 49
  // where byte 0 is 0, so a block read from the wrong place shows.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 251);
  fs::create_directory("Bbs");
  make_file("Bbs/users.dat", bytes);

  ReadFile file = ReadFile::open(RunWalks(), "BBS\\USERS.DAT");
  EXPECT_EQ(file.length(), 1000u);

  std::string read_back;
  std::vector<std::size_t> counts;
  char buffer[300];
  std::size_t got;
  // The read of 0 is counted too, which proves that reading on at the end gives 0 and no error.
  do {
    got = file.read(buffer, sizeof buffer);
    counts.push_back(got);
    read_back.append(buffer, got);
  } while (got > 0);
  EXPECT_EQ(counts, (std::vector<std::size_t>{300, 300, 300, 100, 0}));
  EXPECT_EQ(read_back, bytes);

  const struct {
    std::uint64_t offset;
    std::size_t size;
    std::size_t expected;
  } reads[] = {
      {0, 300, 300}, {250, 10, 10},  {900, 300, 100},
      {999, 300, 1}, {1000, 300, 0}, {UINT64_MAX, 300, 0},
  };
  // The sequential reads have left the position at the end, so these results come from the offsets
  // alone.
  for (const auto& r : reads) {
    SCOPED_TRACE("offset " + std::to_string(r.offset));
    ASSERT_EQ(file.read_at(r.offset, buffer, r.size), r.expected);
    // substr throws for a start past the end, so UINT64_MAX is brought down to 1000, which gives
    // the empty string expected.
    EXPECT_EQ(std::string(buffer, r.expected),
              bytes.substr(std::min<std::uint64_t>(r.offset, bytes.size()), r.expected));
  }
  file.close();
}

TEST_F(FilesTest, LengthAndOffsetsBeyond4GiB) {
  // 5,368,709,123 bytes, above 2^32: a length cut to 32 bits would come out as 1,073,741,827.
  constexpr std::uint64_t kLength = (std::uint64_t{5} << 30) + 3;
  const std::string refused = sparse_file_refused("big.dat", kLength - 3);
  if (!refused.empty()) GTEST_SKIP() << refused;
  std::ofstream("big.dat", std::ios::binary | std::ios::app) << "END";

  ReadFile file = ReadFile::open(RunWalks(), "BIG.DAT");
  EXPECT_EQ(file.length(), kLength);
  char buffer[10];
  // Ten bytes are asked for where three remain, so the short count is tested at a large offset as
  // well.
  ASSERT_EQ(file.read_at(kLength - 3, buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "END");
}

}  // namespace
}  // namespace quilmb::system
