#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rt/scratch_directory_testing.h"
#include "system/mapped_file.h"

namespace quilmb::system {
namespace {

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// A file of distinct bytes in a scratch directory, open for reading.
class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < 3 * kPage + 100; ++i) bytes_ += static_cast<char>(i * 7 + i / 251);
    fd_ = file_of_bytes("users.dat");
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { close(fd_); }

  // A new file of the scratch directory holding bytes_, open for reading.
  int file_of_bytes(const char* name) const {
    const std::string path = (scratch_.path() / name).string();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0 && write(fd, bytes_.data(), bytes_.size()) != static_cast<ssize_t>(bytes_.size())) {
      close(fd);
      return -1;
    }
    return fd;
  }

  // What look sees of size bytes at offset; "gone" when it is cut short.
  static std::string seen(MappedFile& file, std::uint64_t offset, std::size_t size) {
    const char* piece = file.map(offset, size);
    if (piece == nullptr) return "not mapped";
    std::string copy(size, '\0');
    const bool whole = file.look([&] {
      for (std::size_t i = 0; i < size; ++i) copy[i] = piece[i];
    });
    return whole ? copy : "gone";
  }

  rt::ScratchDirectory scratch_{"mapped"};
  const std::string path_ = (scratch_.path() / "users.dat").string();
  std::string bytes_;
  int fd_ = -1;
};

TEST_F(MappedFileTest, EachPieceShowsTheFileBytesAtItsOffset) {
  const std::size_t piece = 2 * kPage;
  MappedFile file(fd_, piece);
  const struct {
    std::uint64_t offset;
    std::size_t size;
  } cases[] = {
      {0, 100},           {256, piece},
      {kPage - 1, piece},                           // across pages
      {3 * kPage, 100},   {3 * kPage + 40, 60},     // up to the end of the file
      {100, 8},           {2 * kPage + 3000, 500},  // back again: each replaces the last
  };
  for (const auto& c : cases) {
    EXPECT_EQ(seen(file, c.offset, c.size), bytes_.substr(c.offset, c.size))
        << c.offset << " " << c.size;
  }
}

TEST_F(MappedFileTest, APageTheFileNoLongerHoldsEndsTheLookNotTheRun) {
  struct sigaction before {};
  sigaction(SIGBUS, nullptr, &before);
  {
    MappedFile file(fd_, 4 * kPage);
    ASSERT_EQ(seen(file, 0, bytes_.size()), bytes_);
    ASSERT_EQ(truncate(path_.c_str(), static_cast<off_t>(kPage + 10)), 0);
    // Twice: the jump out of the first leaves the signal unblocked.
    EXPECT_EQ(seen(file, 0, bytes_.size()), "gone");
    EXPECT_EQ(seen(file, 2 * kPage, 10), "gone");
    // What the file still holds reads as before; the rest of its last page as NUL.
    EXPECT_EQ(seen(file, 0, kPage + 10), bytes_.substr(0, kPage + 10));
    EXPECT_EQ(seen(file, kPage + 10, 20), std::string(20, '\0'));
  }
  struct sigaction after {};
  sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(MappedFileTest, EachThreadsLookIsGuardedOnItsOwn) {
  // A whole copy of the file, mapped after the cut one and looked through on
  // another thread, as the cut one's looks end again and again on this one.
  const int copy_fd = file_of_bytes("copy.dat");
  ASSERT_GE(copy_fd, 0);
  struct sigaction before {};
  sigaction(SIGBUS, nullptr, &before);
  {
    MappedFile cut(fd_, 4 * kPage);
    ASSERT_EQ(seen(cut, 0, bytes_.size()), bytes_);
    ASSERT_EQ(truncate(path_.c_str(), static_cast<off_t>(kPage)), 0);
    constexpr int kLooks = 200;
    std::jthread other([&] {
      MappedFile whole(copy_fd, 4 * kPage);
      for (int i = 0; i < kLooks; ++i) {
        ASSERT_EQ(seen(whole, i % 3 * kPage, 100), bytes_.substr(i % 3 * kPage, 100));
      }
    });
    for (int i = 0; i < kLooks; ++i) ASSERT_EQ(seen(cut, 2 * kPage, 10), "gone");
  }
  close(copy_fd);
  struct sigaction after {};
  sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(MappedFileTest, AnyOtherSigbusStillEndsTheProgram) {
  const std::string path = path_;
  const std::vector<std::function<void(MappedFile&)>> others = {
      // Sent, not a fault.
      [](MappedFile& file) { file.look([] { raise(SIGBUS); }); },
      // A fault in a map of its own, not the piece.
      [path](MappedFile& file) {
        const int fd = open(path.c_str(), O_RDONLY);
        const void* own = mmap(nullptr, 2 * kPage, PROT_READ, MAP_SHARED, fd, 0);
        if (own == MAP_FAILED || truncate(path.c_str(), 0) != 0) std::abort();
        file.look([own] { (void)*static_cast<const volatile char*>(own); });
      },
  };
  for (const auto& other : others) {
    EXPECT_EXIT(
        {
          MappedFile file(fd_, kPage);
          file.map(0, 10);
          other(file);
          std::exit(0);
        },
        // Killed by it, or by a sanitizer's report of it.
        [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }, "");
  }
}

TEST_F(MappedFileTest, AFileTheSystemCannotMapIsLeftToReads) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  MappedFile file(pipe_fds[0], kPage);
  EXPECT_EQ(file.map(0, 10), nullptr);
  EXPECT_EQ(file.map(kPage, 10), nullptr);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// On tmpfs a map's read of a hole would allocate a page of the file for it:
// 16 MiB of holes read through pieces of 8 MiB, around a page of data in the
// middle and the file's last bytes, show their NUL bytes and allocate nothing.
TEST(MappedFileHoles, ASparseFilesHolesCostNoPagesOnTmpfs) {
  const rt::ScratchDirectory scratch("holes");
  const std::string dir = scratch.path().string();
  if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64m,mode=0700") != 0) {
    GTEST_SKIP() << "no tmpfs could be mounted here: " << std::strerror(errno);
  }
  const struct Unmount {
    std::string dir;
    ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{dir};
  constexpr std::size_t kPiece = std::size_t{8} << 20;
  const std::size_t size = 2 * kPiece + 100;
  const int fd = open((dir + "/users.dat").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  std::string bytes(size, '\0');
  const std::pair<std::size_t, std::string> written[] = {{5 << 20, "12-20-26"}, {size - 3, "end"}};
  for (const auto& [at, text] : written) {
    bytes.replace(at, text.size(), text);
    ASSERT_EQ(pwrite(fd, text.data(), text.size(), static_cast<off_t>(at)),
              static_cast<ssize_t>(text.size()));
  }
  struct stat before {};
  ASSERT_EQ(fstat(fd, &before), 0);
  {
    MappedFile file(fd, kPiece);
    std::string seen;
    for (std::size_t offset = 0; offset < size; offset += kPiece) {
      const std::size_t count = std::min(kPiece, size - offset);
      const char* piece = file.map(offset, count);
      ASSERT_NE(piece, nullptr);
      ASSERT_TRUE(file.look([&] { seen.append(piece, count); }));
    }
    EXPECT_EQ(seen, bytes);
  }
  struct stat after {};
  ASSERT_EQ(fstat(fd, &after), 0);
  EXPECT_EQ(after.st_blocks, before.st_blocks) << "512-byte blocks allocated by the reads";
  close(fd);
}

}  // namespace
}  // namespace quilmb::system
