/*
 * Closes held descriptors and makes directory listings from a freshly opened descriptor.
 */
#include "system/descriptor_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "system/os_error_posix.h"

namespace quilmb::system {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // Leaving -1 in other keeps two owners from closing one number.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

bool close_succeeds(int fd) { return ::close(fd) == 0 || errno == EINTR; }

Descriptor reopened_for_reading(int dir) {
  return Descriptor(
      retry_on_interrupt([&] { return ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
}

DIR* listing_of(int dir) {
  Descriptor readable = reopened_for_reading(dir);
  if (!readable.is_open()) return nullptr;
  DIR* listing = fdopendir(readable.get());
  // On success the listing owns the descriptor and closedir closes it; otherwise readable closes
  // it on return.
  if (listing != nullptr) readable.release();
  return listing;
}

}  // namespace quilmb::system
