/*
 * Builds a /proc path that works while fd stays open.
 */
#include "system/descriptor_linux.h"

namespace quilmb::system {

std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace quilmb::system
