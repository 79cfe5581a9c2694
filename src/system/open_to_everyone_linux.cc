/*
 * Hangs a watcher on the run's walks that tests the others-write bit of what a walk reached. What
 * passes goes into one Noted, shared by the watcher and the watch, and found() hands out a copy of
 * it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "system/open_to_everyone.h"
#include "system/safe_walk_linux.h"

namespace quilmb::system {

namespace {

// What the watch noted, shared with the walks' watcher, which the scan's
// threads may call at once.
struct Noted {
  std::mutex lock;
  std::vector<OpenToEveryone> found;
  std::vector<std::pair<dev_t, ino_t>> seen;

  void note(OpenToEveryone::Kind kind, std::string path, const struct stat& info) {
    const std::lock_guard<std::mutex> hold(lock);
    const std::pair<dev_t, ino_t> key{info.st_dev, info.st_ino};
    // Device and inode identify a file, so reaching it again by another path adds nothing and the
    // first path stays.
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
    seen.push_back(key);
    found.push_back({kind, std::move(path)});
  }
};

// Mode 0666 passes, 0664 does not.
bool everyone_may_write(const struct stat& info) { return (info.st_mode & S_IWOTH) != 0; }

}  // namespace

struct OpenToEveryoneWatch::Platform {
  std::shared_ptr<Noted> noted = std::make_shared<Noted>();
  // Stays false for root, so the destructor leaves the walks' watcher alone.
  bool watching = false;
};

OpenToEveryoneWatch::OpenToEveryoneWatch(RunWalks& walks)
    : walks_(walks), platform_(make_platform_part<Platform>()) {
  if (geteuid() == 0) return;
  platform_->watching = true;
  // The lambda owns a share of noted, not a pointer into the watch.
  walks_.platform().watcher = [noted = platform_->noted](const WalkEnd& end, bool entry_read) {
    if (entry_read) {
      if (end.exists && everyone_may_write(end.info)) {
        noted->note(OpenToEveryone::Kind::kFile, end.path(), end.info);
      }
      // A call for a file read never judges its directory.
      return;
    }
    if (everyone_may_write(end.dir_info)) {
      // Mode 1777 gives kSharedDirectory, 0777 gives kDirectory.
      noted->note((end.dir_info.st_mode & S_ISVTX) != 0 ? OpenToEveryone::Kind::kSharedDirectory
                                                        : OpenToEveryone::Kind::kDirectory,
                  end.dir_path.empty() ? "." : end.dir_path, end.dir_info);
    }
  };
}

OpenToEveryoneWatch::~OpenToEveryoneWatch() {
  if (platform_->watching) walks_.platform().watcher = {};
}

std::vector<OpenToEveryone> OpenToEveryoneWatch::found() const {
  const std::lock_guard<std::mutex> hold(platform_->noted->lock);
  return platform_->noted->found;
}

}  // namespace quilmb::system
