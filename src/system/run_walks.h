// The walks of one run to its files, a value the run owns and hands to each
// call that finds a file, as a walk takes its function on each call: on
// Linux the judge of root's run that stays root, the user that root's run
// became (whom a refusal names), and the directories listed for the
// matches of a name's case under that identity (safe_walk_linux.h). Nothing
// of it outlives the run or reaches another; a new one judges nothing and
// names nobody, as a user's own run. On Windows it holds nothing.
#pragma once

#include "system/platform_part.h"

namespace quilmb::system {

class RunWalks {
 public:
  struct Platform;
  RunWalks();
  RunWalks(RunWalks&&) noexcept = default;
  RunWalks& operator=(RunWalks&&) noexcept = default;

  Platform& platform() { return *part_; }
  const Platform& platform() const { return *part_; }

 private:
  PlatformPart<Platform> part_;
};

}  // namespace quilmb::system
