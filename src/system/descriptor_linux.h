// What Linux adds to descriptor_posix.h: the name /proc gives an open file.
// Only *_linux.cc files include it.
#pragma once

#include <string>

namespace quilmb::system {

// The name through which the kernel reaches an open file, named or not.
std::string descriptor_path(int fd);

}  // namespace quilmb::system
