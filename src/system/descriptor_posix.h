// A descriptor the POSIX files hold, and the listings of a directory made
// through one. Only *_posix.cc and *_linux.cc files include it.
#pragma once

#include <dirent.h>

#include <utility>

namespace quilmb::system {

// A descriptor, closed when it goes. Nothing is written through the ones
// kept here, so a failed close costs nothing and is let pass.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Closes fd, true unless the close failed; Linux releases the descriptor
// even when close reports an interruption.
bool close_succeeds(int fd);

// The directory of descriptor dir (one for paths only will do) opened again
// for reading, and listed; not open, or nullptr, when it cannot be read.
Descriptor reopened_for_reading(int dir);
DIR* listing_of(int dir);

}  // namespace quilmb::system
