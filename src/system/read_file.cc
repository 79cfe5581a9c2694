/*
 * Gives ReadFile sole ownership of its open handle: a move leaves the source at kNoFile, and only
 * an explicit close() reports a failed close.
 */
#include "system/read_file.h"

#include <utility>

#include "system/os_error.h"

namespace quilmb::system {

ReadFile::ReadFile(ReadFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoFile)),
      name_(std::move(other.name_)),
      host_path_(std::move(other.host_path_)) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoFile) close_handle(handle_);
    handle_ = std::exchange(other.handle_, kNoFile);
    name_ = std::move(other.name_);
    host_path_ = std::move(other.host_path_);
  }
  return *this;
}

ReadFile::~ReadFile() {
  if (handle_ != kNoFile) close_handle(handle_);
}

void ReadFile::close() {
  if (handle_ == kNoFile) return;
  // The handle is given up before the result is known, so the destructor can't close it a second
  // time.
  if (!close_handle(std::exchange(handle_, kNoFile))) {
    rt::about_file(name_, [] { fail_for_last_error(); });
  }
}

}  // namespace quilmb::system
