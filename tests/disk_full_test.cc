// A real full disk: the bulletins live on a tiny tmpfs filled to the last
// page, where the machine lets the test mount one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

// Mounts a tmpfs over a directory that must already exist, and takes it away again when the object
// goes. A refused mount is no error here: the caller asks mounted() and can skip the test with
// refusal() as the reason.
class TinyDisk {
 public:
  explicit TinyDisk(std::string dir) : dir_(std::move(dir)) {
    if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0) {
      mounted_ = true;
    } else {
      // Kept at once, before a later call can overwrite errno.
      refusal_ = std::strerror(errno);
    }
  }
  ~TinyDisk() {
    // MNT_DETACH lets the unmount succeed even while something still holds a file there open.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  TinyDisk(const TinyDisk&) = delete;
  TinyDisk& operator=(const TinyDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& refusal() const { return refusal_; }

  // Writes a file until the disk takes no more.
  void fill(const std::string& name) const {
    const int fd = open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string page(4096, 'x');
    // A short write still counts as progress; the loop ends when write returns no positive count,
    // and errno must then be ENOSPC, checked before close can change it.
    while (write(fd, page.data(), page.size()) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    close(fd);
  }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string refusal_;
};

TEST(DiskFull, ABulletinTheDiskCannotTakeLeavesTheOldOnes) {
  const BulletinFolder disk_folder{"disk", '/', true};
  Board undisturbed;
  set_up(undisturbed, disk_folder);
  const Board::Result normal = run(Launch(undisturbed.dir()));
  ASSERT_EQ(normal.exit_code, 0) << normal.output;

  Board board;
  // The mount point, before the board's bulletins go onto the tiny disk.
  std::filesystem::create_directory(board.path("disk"));
  const TinyDisk disk(board.path("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted here: " << disk.refusal();
  set_up(board, disk_folder);
  disk.fill("filler");
  const Snapshot before = snapshot(board);

  const Board::Result result = run(Launch(board.dir()));
  EXPECT_EQ(result.exit_code, 61);
  EXPECT_EQ(result.output, display_part(normal.output, 2) + report("Disk full", "040B:0000"));
  EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
}

}  // namespace
}  // namespace quilmb::testing
