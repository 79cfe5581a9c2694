// What everyone may write among the files a user's own run reads and the
// directories it reads and writes in. Root's run refuses such a board before
// it reads anything; a user's own run and --check warn of it, from what the
// run's walks already looked at.
#pragma once

#include <string>
#include <vector>

#include "system/platform_part.h"
#include "system/run_walks.h"

namespace quilmb::system {

struct OpenToEveryone {
  enum class Kind {
    kFile,             // a file the run reads
    kDirectory,        // a directory a file is read from or a bulletin made in
    kSharedDirectory,  // one with the sticky bit, such as /tmp: shared on purpose
  };
  Kind kind = Kind::kFile;
  std::string path;  // the host path as the walk reached it; "." for the board's directory
};

// While it lives, the walks of a run that is not root's (walks, which must
// outlive it) note each file read and each directory at a walk's end that
// everyone may write, once each.
// On Windows, where the access lists say who may write (and an
// administrator's run refuses such a board), it notes nothing.
class OpenToEveryoneWatch {
 public:
  explicit OpenToEveryoneWatch(RunWalks& walks);
  ~OpenToEveryoneWatch();
  OpenToEveryoneWatch(const OpenToEveryoneWatch&) = delete;
  OpenToEveryoneWatch& operator=(const OpenToEveryoneWatch&) = delete;

  // What was noted so far, in the order the walks found it.
  std::vector<OpenToEveryone> found() const;

 private:
  struct Platform;
  RunWalks& walks_;
  PlatformPart<Platform> platform_;
};

}  // namespace quilmb::system
