/*
 * Keeps the watch's interface with nothing behind it: the walks get no watcher and found() is
 * always empty.
 */
#include "system/open_to_everyone.h"

namespace quilmb::system {

struct OpenToEveryoneWatch::Platform {};

OpenToEveryoneWatch::OpenToEveryoneWatch(RunWalks& walks)
    : walks_(walks), platform_(make_platform_part<Platform>()) {}

OpenToEveryoneWatch::~OpenToEveryoneWatch() = default;

std::vector<OpenToEveryone> OpenToEveryoneWatch::found() const { return {}; }

}  // namespace quilmb::system
