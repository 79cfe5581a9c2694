// Files opened for reading, and bulletins replaced whole: a new file beside
// the target, renamed over it only once complete and on the disk.
#include "rt/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "rt/os_error.h"

namespace quilmb::rt {

namespace {

// Runs body as the opening of the file named dos_name: a failure is the
// opening's, and names the file.
template <typename Body>
auto opening(std::string_view dos_name, Body&& body) {
  return about_file(dos_name, [&] { return at_operation(Operation::kOpen, 0, body); });
}

// Closes fd; Linux releases it even when close reports an interruption.
bool close_succeeds(int fd) { return ::close(fd) == 0 || errno == EINTR; }

// ---- Reading

// Reads until size bytes are in or the file ends; read_some is one call.
template <typename ReadSome>
std::size_t read_fully(char* buffer, std::size_t size, ReadSome&& read_some) {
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

// ---- The replacements under way, for removal from a signal handler

struct PendingReplacement {
  char path[PATH_MAX];
  volatile std::sig_atomic_t armed = 0;
  std::uint64_t ticket = 0;
};

// The run has its two bulletins under way at once.
PendingReplacement pending[2];
std::uint64_t last_ticket = 0;

// Returns the ticket that disarms it again; 0 when the path does not fit or
// every slot is taken.
std::uint64_t arm_pending(const std::string& path) {
  if (path.size() >= PATH_MAX) return 0;
  for (PendingReplacement& slot : pending) {
    if (slot.armed) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.ticket = ++last_ticket;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.armed = 1;
    return slot.ticket;
  }
  return 0;
}

void disarm_pending(std::uint64_t ticket) {
  for (PendingReplacement& slot : pending) {
    if (ticket != 0 && slot.armed && slot.ticket == ticket) slot.armed = 0;
  }
}

// ---- Paths of the replacement

constexpr int kMostLinkHops = 40;
// Room in a directory entry for "." before and ".XXXXXX" after the name.
constexpr std::size_t kLongestNameInNewFile = NAME_MAX - 8;

struct SplitPath {
  std::string dir;  // empty for the current directory
  std::string base;
};

SplitPath split_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string in_dir(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + '/' + name;
}

std::string link_destination(const std::string& link) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = retry_on_interrupt(
        [&] { return readlink(link.c_str(), target.data(), target.size()); });
    if (length < 0) fail_for_errno();
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      break;
    }
    target.resize(target.size() * 2);
  }
  if (target.front() == '/') return target;
  return in_dir(split_path(link).dir, target);
}

struct Target {
  std::string path;
  bool exists = false;
  struct stat info {};
};

// Follows a chain of symbolic links to the file it finally names, which
// may not exist yet.
Target final_target(std::string path) {
  for (int hops = 0;; ++hops) {
    Target target{path};
    if (retry_on_interrupt([&] { return lstat(path.c_str(), &target.info); }) != 0) {
      if (errno == ENOENT) return target;
      fail_for_errno();
    }
    if (!S_ISLNK(target.info.st_mode)) {
      target.exists = true;
      return target;
    }
    if (hops == kMostLinkHops) fail_with_reason(kPathNotFound, ELOOP);
    path = link_destination(path);
  }
}

// An existing target must be a regular file we may write. A file without
// any write bit is read-only, as the DOS attribute was, even for root.
void refuse_unwritable(const Target& target) {
  if (!target.exists) return;
  if (S_ISDIR(target.info.st_mode)) fail_with_reason(kPathFileAccessError, EISDIR);
  if (!S_ISREG(target.info.st_mode)) fail_with_reason(kPathFileAccessError, "Not a regular file");
  if ((target.info.st_mode & 0222) == 0) fail_with_reason(kPathFileAccessError, "Read-only file");
  if (retry_on_interrupt([&] {
        return faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS);
      }) != 0) {
    fail_for_errno();
  }
}

mode_t process_umask() {
  static const mode_t mask = [] {
    const mode_t current = umask(0);
    umask(current);
    return current;
  }();
  return mask;
}

// Holds back every signal for its lifetime; they arrive when it ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

// ---- ReadFile

ReadFile ReadFile::open(std::string_view dos_name) {
  return opening(dos_name, [&] {
    check_dos_name(dos_name);
    const std::string path = host_path(dos_name);
    const int fd = retry_on_interrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) fail_for_errno();
    ReadFile file(fd, std::string(dos_name));
    struct stat info;
    if (retry_on_interrupt([&] { return fstat(fd, &info); }) != 0) fail_for_errno();
    if (S_ISDIR(info.st_mode)) fail_with_reason(kPathFileAccessError, EISDIR);
    return file;
  });
}

ReadFile::ReadFile(ReadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

ReadFile::~ReadFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t ReadFile::length() const {
  struct stat info;
  if (retry_on_interrupt([&] { return fstat(fd_, &info); }) != 0) {
    about_file(name_, [] { fail_for_errno(); });
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t ReadFile::read(char* buffer, std::size_t size) {
  return about_file(name_, [&] {
    return read_fully(buffer, size, [this](char* into, std::size_t count, std::size_t) {
      return ::read(fd_, into, count);
    });
  });
}

std::size_t ReadFile::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
  constexpr std::uint64_t kLastOffset = std::numeric_limits<off_t>::max();
  if (offset >= kLastOffset) return 0;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, kLastOffset - offset));
  return about_file(name_, [&] {
    return read_fully(buffer, size, [this, offset](char* into, std::size_t count, std::size_t done) {
      return ::pread(fd_, into, count, static_cast<off_t>(offset + done));
    });
  });
}

void ReadFile::close() {
  if (fd_ < 0) return;
  if (!close_succeeds(std::exchange(fd_, -1))) about_file(name_, [] { fail_for_errno(); });
}

// ---- Replacement

Replacement::Replacement(int fd, std::string new_path, std::string target_path)
    : fd_(fd),
      new_path_(std::move(new_path)),
      target_path_(std::move(target_path)),
      pending_ticket_(arm_pending(new_path_)) {}

namespace {

// The file a bulletin's name finally names, refused as create refuses it.
Target replaceable_target(std::string_view dos_name) {
  check_dos_name(dos_name);
  const Target target = final_target(host_path(dos_name));
  refuse_unwritable(target);
  if (split_path(target.path).base.empty()) fail_with_reason(kPathFileAccessError, EISDIR);
  return target;
}

}  // namespace

Replacement Replacement::create(std::string_view dos_name) {
  return opening(dos_name, [&] {
    const Target target = replaceable_target(dos_name);
    const SplitPath parts = split_path(target.path);

    const std::string pattern =
        in_dir(parts.dir, "." + parts.base.substr(0, kLongestNameInNewFile) + ".XXXXXX");
    // A signal that ends the run must find the new file armed for removal
    // from the moment it exists.
    const SignalsHeld held;
    std::string new_path;
    const int fd = retry_on_interrupt([&] {
      new_path = pattern;
      return mkostemp(new_path.data(), O_CLOEXEC);
    });
    if (fd < 0) fail_with_reason(errno == ENOENT ? kPathNotFound : error_for_errno(errno), errno);

    Replacement replacement(fd, new_path, target.path);
    replacement.name_ = dos_name;
    replacement.target_exists_ = target.exists;
    if (target.exists) {
      replacement.mode_ = target.info.st_mode & 07777;
      replacement.owner_ = target.info.st_uid;
      replacement.group_ = target.info.st_gid;
    } else {
      replacement.mode_ = 0666 & ~process_umask();
    }
    return replacement;
  });
}

ReplacementTarget Replacement::probe(std::string_view dos_name) {
  return opening(dos_name, [&] {
    const Target target = replaceable_target(dos_name);
    const std::string dir = split_path(target.path).dir;
    // The new file is made in the target's directory.
    if (retry_on_interrupt([&] {
          return faccessat(AT_FDCWD, dir.empty() ? "." : dir.c_str(), W_OK | X_OK, AT_EACCESS);
        }) != 0) {
      fail_with_reason(errno == ENOENT ? kPathNotFound : error_for_errno(errno), errno);
    }
    return ReplacementTarget{target.path, target.exists};
  });
}

Replacement::Replacement(Replacement&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      new_path_(std::exchange(other.new_path_, {})),
      target_path_(std::move(other.target_path_)),
      name_(std::move(other.name_)),
      target_exists_(other.target_exists_),
      mode_(other.mode_),
      owner_(other.owner_),
      group_(other.group_),
      pending_ticket_(std::exchange(other.pending_ticket_, 0)) {}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this != &other) {
    abandon();
    fd_ = std::exchange(other.fd_, -1);
    new_path_ = std::exchange(other.new_path_, {});
    target_path_ = std::move(other.target_path_);
    name_ = std::move(other.name_);
    target_exists_ = other.target_exists_;
    mode_ = other.mode_;
    owner_ = other.owner_;
    group_ = other.group_;
    pending_ticket_ = std::exchange(other.pending_ticket_, 0);
  }
  return *this;
}

Replacement::~Replacement() { abandon(); }

void Replacement::abandon() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!new_path_.empty()) ::unlink(new_path_.c_str());
  new_path_.clear();
  disarm_pending(std::exchange(pending_ticket_, 0));
}

void Replacement::abandon_and_fail(int err, Operation operation) {
  abandon();
  try {
    fail_for_errno(err);
  } catch (RunError& error) {
    error.at_operation(operation).about_file(name_);
    throw;
  }
}

void Replacement::require_open(Operation operation) const {
  if (fd_ < 0) fail(kIllegalFunctionCall, operation);
}

void Replacement::write(std::string_view bytes) {
  require_open(Operation::kWrite);
  while (!bytes.empty()) {
    const ssize_t written =
        retry_on_interrupt([&] { return ::write(fd_, bytes.data(), bytes.size()); });
    if (written < 0) abandon_and_fail(errno, Operation::kWrite);
    if (written == 0) abandon_and_fail(ENOSPC, Operation::kWrite);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void Replacement::start_flush() noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
  if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void Replacement::flush() {
  require_open(Operation::kFlush);
  // Owner before mode: a change of owner clears the set-id bits. Both before
  // the flush, so that they reach the disk with the bytes.
  if (target_exists_ && retry_on_interrupt([&] { return fchown(fd_, owner_, group_); }) != 0 &&
      errno != EPERM) {
    abandon_and_fail(errno, Operation::kReplace);
  }
  if (retry_on_interrupt([&] { return fchmod(fd_, mode_); }) != 0) {
    abandon_and_fail(errno, Operation::kReplace);
  }
  if (retry_on_interrupt([&] { return fsync(fd_); }) != 0) {
    abandon_and_fail(errno, Operation::kFlush);
  }
  if (!close_succeeds(std::exchange(fd_, -1))) {
    abandon_and_fail(errno, Operation::kFlush);
  }
}

void Replacement::put_in_place(DirectoryFlush& directories) {
  if (fd_ >= 0 || new_path_.empty()) fail(kIllegalFunctionCall, Operation::kReplace);
  if (retry_on_interrupt([&] { return ::rename(new_path_.c_str(), target_path_.c_str()); }) != 0) {
    abandon_and_fail(errno, Operation::kReplace);
  }
  new_path_.clear();
  disarm_pending(std::exchange(pending_ticket_, 0));
  directories.add(split_path(target_path_).dir);
}

// ---- DirectoryFlush

void DirectoryFlush::add(std::string dir) {
  if (dir.empty()) dir = ".";
  if (std::find(dirs_.begin(), dirs_.end(), dir) == dirs_.end()) dirs_.push_back(std::move(dir));
}

void DirectoryFlush::flush() noexcept {
  for (const std::string& dir : dirs_) {
    const int fd = retry_on_interrupt(
        [&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) continue;
    retry_on_interrupt([&] { return fsync(fd); });
    ::close(fd);
  }
  dirs_.clear();
}

void remove_pending_replacements() noexcept {
  for (PendingReplacement& slot : pending) {
    if (slot.armed) {
      slot.armed = 0;
      ::unlink(slot.path);
    }
  }
}

}  // namespace quilmb::rt
