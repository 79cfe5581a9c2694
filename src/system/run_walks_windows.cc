// Windows finds each file by its name, with the system's own checks: a
// run's walks hold nothing.
#include "system/run_walks.h"

namespace quilmb::system {

struct RunWalks::Platform {};

RunWalks::RunWalks() : part_(make_platform_part<Platform>()) {}

}  // namespace quilmb::system
