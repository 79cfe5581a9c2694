// Files read on Linux: found by the walk, opened only once they are known to
// be regular files, then read by read(2) and pread(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

#include "system/descriptor_posix.h"
#include "system/os_error.h"
#include "system/os_error_posix.h"
#include "system/read_file.h"
#include "system/safe_walk_linux.h"

namespace quilmb::system {

namespace {

int fd_of(FileHandle handle) { return static_cast<int>(handle); }

// Reads until size bytes are in or the file ends; read_some is one call.
template <typename ReadSome>
std::size_t read_fully(char* buffer, std::size_t size, ReadSome&& read_some) {
  // A short read isn't taken for the end: with 100 bytes left and a size of 300, one call may give
  // 100 and the next 0, which ends the loop at 100. A failure throws, even after some bytes came
  // in.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got =
        retry_on_interrupt([&] { return read_some(buffer + done, size - done, done); });
    if (got < 0) fail_for_errno();
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace

// reach is called when the file is opened, so the walk may be done beforehand or put off until
// then.
struct FoundFile::Platform {
  std::function<WalkEnd()> reach;
};

FoundFile found_file(WalkEnd end) {
  // std::function needs a callable it can copy, so the end sits behind a shared_ptr. Reaching it
  // moves it out, so it serves one open only.
  auto held = std::make_shared<WalkEnd>(std::move(end));
  return found_file([held] { return std::move(*held); });
}

FoundFile found_file(std::function<WalkEnd()> reach) {
  return FoundFile(make_platform_part<FoundFile::Platform>(FoundFile::Platform{std::move(reach)}));
}

ReadFile ReadFile::open_found(const RunWalks& walks, FoundFile found, std::string_view dos_name) {
  return opening(dos_name, [&] {
    const WalkEnd end = found.platform().reach();
    // No system call has just failed here, so ENOENT is passed outright instead of the errno
    // default.
    if (!end.exists) fail_for_errno(ENOENT);
    // The type is judged before the open, so a FIFO or device is refused without being opened for
    // reading.
    if (!S_ISREG(end.info.st_mode)) fail_with_reason(rt::kPathFileAccessError, kNotARegularFile);
    return ReadFile(FileHandle{opened_at_end(walks, end, O_RDONLY).release()},
                    std::string(dos_name), end.path());
  });
}

FoundFile ReadFile::find(const RunWalks& walks, std::string_view dos_name) {
  return opening(dos_name, [&] {
    WalkEnd end = walk_to_entry(walks, dos_name);
    judge_file_read(walks, end);
    return found_file(std::move(end));
  });
}

ReadFile ReadFile::open(const RunWalks& walks, std::string_view dos_name) {
  return open_found(walks, find(walks, dos_name), dos_name);
}

bool ReadFile::close_handle(FileHandle handle) noexcept { return close_succeeds(fd_of(handle)); }

std::uint64_t ReadFile::length() const {
  struct stat info;
  if (retry_on_interrupt([&] { return fstat(fd_of(handle_), &info); }) != 0) {
    rt::about_file(name_, [] { fail_for_errno(); });
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t ReadFile::read(char* buffer, std::size_t size) {
  return rt::about_file(name_, [&] {
    // The descriptor's own position moves on with each call, so the count done so far isn't
    // needed.
    return read_fully(buffer, size, [this](char* into, std::size_t count, std::size_t) {
      return ::read(fd_of(handle_), into, count);
    });
  });
}

std::size_t ReadFile::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
  constexpr std::uint64_t kLastOffset = std::numeric_limits<off_t>::max();
  // Keeps offset + done within off_t: an offset of UINT64_MAX gives 0 bytes, and one 5 below the
  // limit cuts a size of 300 to 5.
  if (offset >= kLastOffset) return 0;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, kLastOffset - offset));
  return rt::about_file(name_, [&] {
    return read_fully(
        buffer, size, [this, offset](char* into, std::size_t count, std::size_t done) {
          return ::pread(fd_of(handle_), into, count, static_cast<off_t>(offset + done));
        });
  });
}

}  // namespace quilmb::system
