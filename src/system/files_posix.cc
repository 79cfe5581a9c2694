// Files opened for reading, and bulletins replaced whole: a new file in the
// target's directory, named and renamed over the target only once complete
// and on the disk.
#include "system/files_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "system/os_error.h"
#include "system/replacement_platform.h"
#include "system/safe_walk.h"

namespace quilmb::system {

namespace {

// Runs body as the opening of the file named dos_name: a failure is the
// opening's, and names the file.
template <typename Body>
auto opening(std::string_view dos_name, Body&& body) {
  return rt::about_file(dos_name, [&] { return rt::at_operation(rt::Operation::kOpen, 0, body); });
}

int fd_of(FileHandle handle) { return static_cast<int>(handle); }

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
  int dir = -1;
  char name[NAME_MAX + 1];
  volatile std::sig_atomic_t armed = 0;
  std::uint64_t ticket = 0;
};

// The run has its two bulletins under way at once.
PendingReplacement pending[2];
std::uint64_t last_ticket = 0;

// Returns the ticket that disarms it again; 0 when the name does not fit or
// every slot is taken.
std::uint64_t arm_pending(int dir, const std::string& name) {
  if (name.size() > NAME_MAX) return 0;
  for (PendingReplacement& slot : pending) {
    if (slot.armed) continue;
    slot.dir = dir;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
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

// ---- The new file

// Room in a directory entry for "." before and ".XXXXXX" after the name.
constexpr std::size_t kLongestNameInNewFile = NAME_MAX - 8;
constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kMostNameTries = 100;
// A new file not changed for this long is no longer one of a run under way.
constexpr time_t kLeftoverAge = 60;

std::string new_file_prefix(std::string_view target_name) {
  return "." + std::string(target_name.substr(0, kLongestNameInNewFile)) + ".";
}

// A name not taken yet is tried again, so the letters need only differ
// between runs and tries, not be secret.
std::string new_file_name(std::string_view target_name) {
  static std::uint64_t state = [] {
    std::uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != sizeof seed) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      seed = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32);
    }
    return seed;
  }();
  state += 0x9E3779B97F4A7C15u;  // splitmix64
  std::uint64_t bits = state;
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
  bits ^= bits >> 31;
  std::string name = new_file_prefix(target_name);
  for (int i = 0; i < 6; ++i, bits /= kNameLetters.size()) {
    name += kNameLetters[bits % kNameLetters.size()];
  }
  return name;
}

// The name through which the kernel reaches an open file, named or not.
std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The file system, or the kernel, makes no unnamed files.
bool unnamed_files_refused(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

// An existing target must be a regular file we may write. A file without
// any write bit is read-only, as the DOS attribute was, even for root.
void refuse_unwritable(const WalkEnd& target) {
  if (!target.exists) return;
  if (!S_ISREG(target.info.st_mode))
    fail_with_reason(rt::kPathFileAccessError, "Not a regular file");
  if ((target.info.st_mode & 0222) == 0)
    fail_with_reason(rt::kPathFileAccessError, "Read-only file");
  if (retry_on_interrupt([&] {
        return faccessat(target.dir.get(), target.name.c_str(), W_OK, AT_EACCESS);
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

// ---- The directories to flush

// Known by device and inode, so that one directory reached by two names is
// flushed once.
struct DirectoryFlush::Directories {
  struct Directory {
    Descriptor descriptor;
    dev_t device;
    ino_t inode;
  };
  std::vector<Directory> known;

  // dir is a descriptor of the directory whose status is info.
  void add(Descriptor dir, const struct stat& info) {
    for (const Directory& directory : known) {
      if (directory.device == info.st_dev && directory.inode == info.st_ino) return;
    }
    known.push_back({std::move(dir), info.st_dev, info.st_ino});
  }
};

// ---- ReadFile

ReadFile ReadFile::open(std::string_view dos_name) {
  return opening(dos_name, [&] {
    check_dos_name(dos_name);
    const std::string path = host_path(dos_name);
    // Without waiting: a FIFO would hold the open until a writer came.
    const int fd = retry_on_interrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) fail_for_errno();
    ReadFile file(FileHandle{fd}, std::string(dos_name));
    struct stat info;
    if (retry_on_interrupt([&] { return fstat(fd, &info); }) != 0) fail_for_errno();
    if (S_ISDIR(info.st_mode)) fail_with_reason(rt::kPathFileAccessError, EISDIR);
    if (!S_ISREG(info.st_mode)) fail_with_reason(rt::kPathFileAccessError, "Not a regular file");
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) fail_for_errno();
    return file;
  });
}

ReadFile::ReadFile(ReadFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoFile)), name_(std::move(other.name_)) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoFile) ::close(fd_of(handle_));
    handle_ = std::exchange(other.handle_, kNoFile);
    name_ = std::move(other.name_);
  }
  return *this;
}

ReadFile::~ReadFile() {
  if (handle_ != kNoFile) ::close(fd_of(handle_));
}

std::uint64_t ReadFile::length() const {
  struct stat info;
  if (retry_on_interrupt([&] { return fstat(fd_of(handle_), &info); }) != 0) {
    rt::about_file(name_, [] { fail_for_errno(); });
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t ReadFile::read(char* buffer, std::size_t size) {
  return rt::about_file(name_, [&] {
    return read_fully(buffer, size, [this](char* into, std::size_t count, std::size_t) {
      return ::read(fd_of(handle_), into, count);
    });
  });
}

std::size_t ReadFile::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
  constexpr std::uint64_t kLastOffset = std::numeric_limits<off_t>::max();
  if (offset >= kLastOffset) return 0;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, kLastOffset - offset));
  return rt::about_file(name_, [&] {
    return read_fully(buffer, size, [this, offset](char* into, std::size_t count, std::size_t done) {
      return ::pread(fd_of(handle_), into, count, static_cast<off_t>(offset + done));
    });
  });
}

void ReadFile::close() {
  if (handle_ == kNoFile) return;
  if (!close_succeeds(fd_of(std::exchange(handle_, kNoFile))))
    rt::about_file(name_, [] { fail_for_errno(); });
}

// ---- Replacement

// The replacement on POSIX: the new file made in the target's directory by
// its descriptor, unnamed where the file system allows.
class PosixReplacement final : public Replacement::Platform {
 public:
  explicit PosixReplacement(WalkEnd target, std::string_view name);
  ~PosixReplacement() override { abandon(); }

  void make_new_file();
  void clear_leftovers() noexcept;
  void write(std::string_view bytes) override;
  void start_flush() noexcept override;
  void flush() override;
  void put_in_place(DirectoryFlush& directories) override;

 private:
  void make_named_file();
  void give_name();
  // Closes and removes the new file; the target is left as it was.
  void abandon() noexcept;
  // Fails with errno value err.
  [[noreturn]] void abandon_and_fail(int err, rt::Operation operation);

  Descriptor dir_;  // the target's directory
  struct stat dir_info_ {};
  std::string target_name_;
  std::string name_;  // as the run built it
  int fd_ = -1;
  bool unnamed_ = false;
  bool flushed_ = false;
  std::string new_name_;  // empty while unnamed, and once put in place or abandoned
  bool target_exists_ = false;
  bool given_owner_ = false;  // owner_ and group_ are set on the new file
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  std::uint64_t pending_ticket_ = 0;
};

PosixReplacement::PosixReplacement(WalkEnd target, std::string_view name)
    : dir_(std::move(target.dir)),
      dir_info_(target.dir_info),
      target_name_(std::move(target.name)),
      name_(name),
      target_exists_(target.exists) {
  if (target_exists_) {
    mode_ = target.info.st_mode & 07777;
    owner_ = target.info.st_uid;
    group_ = target.info.st_gid;
    given_owner_ = true;
  } else {
    mode_ = 0666 & ~process_umask();
    // A bulletin root makes in a directory of the board's user is the
    // user's, as the user's own run would make it: one of root's there
    // would be refused by the walk of the next run.
    if (geteuid() == 0 && dir_info_.st_uid != 0) {
      owner_ = dir_info_.st_uid;
      group_ = dir_info_.st_gid;
      given_owner_ = true;
    }
  }
  // The directory's descriptor from the walk serves for paths only; its
  // flush and listings need one opened for reading. Without read permission
  // they are let go.
  Descriptor readable = reopened_for_reading(dir_.get());
  if (readable.is_open()) dir_ = std::move(readable);
}

namespace {

// The entry a bulletin's name finally names, refused as create refuses it.
WalkEnd replaceable_target(std::string_view dos_name) {
  check_dos_name(dos_name);
  WalkEnd target = walk_to_entry(dos_name);
  refuse_unwritable(target);
  return target;
}

}  // namespace

Replacement Replacement::create(std::string_view dos_name) {
  return opening(dos_name, [&] {
    auto replacement = std::make_unique<PosixReplacement>(replaceable_target(dos_name), dos_name);
    replacement->make_new_file();
    replacement->clear_leftovers();
    return Replacement(std::move(replacement));
  });
}

ReplacementTarget Replacement::probe(std::string_view dos_name) {
  return opening(dos_name, [&] {
    const WalkEnd target = replaceable_target(dos_name);
    // The new file is made in the target's directory.
    if (retry_on_interrupt(
            [&] { return faccessat(target.dir.get(), ".", W_OK | X_OK, AT_EACCESS); }) != 0) {
      fail_for_errno();
    }
    return ReplacementTarget{joined(target.dir_path, target.name), target.exists};
  });
}

void PosixReplacement::make_new_file() {
  fd_ = retry_on_interrupt([&] {
    return ::openat(dir_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  });
  if (fd_ < 0 && !unnamed_files_refused(errno)) {
    fail_with_reason(errno == ENOENT ? rt::kPathNotFound : error_for_errno(errno), errno);
  }
  // The file is named through /proc when complete; without it, a named file
  // from the start.
  if (fd_ >= 0 && faccessat(AT_FDCWD, descriptor_path(fd_).c_str(), F_OK, 0) == 0) {
    unnamed_ = true;
    return;
  }
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  make_named_file();
}

void PosixReplacement::make_named_file() {
  // A signal that ends the run must find the new file armed for removal
  // from the moment it exists.
  const SignalsHeld held;
  for (int tries = 0; tries < kMostNameTries; ++tries) {
    const std::string name = new_file_name(target_name_);
    fd_ = retry_on_interrupt([&] {
      return ::openat(dir_.get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    });
    if (fd_ >= 0) {
      new_name_ = name;
      pending_ticket_ = arm_pending(dir_.get(), new_name_);
      return;
    }
    if (errno != EEXIST) break;
  }
  fail_with_reason(errno == ENOENT ? rt::kPathNotFound : error_for_errno(errno), errno);
}

// Removes, beside the target, the new files of earlier runs that a kill or
// a power cut left: regular files of the run's user named as this
// replacement names its own, not changed for a minute (so never those of a
// run going on at the same moment). Their age is taken against the new
// file's, the file system's own clock. Nothing else is touched, and what
// cannot be listed, looked at or removed is let be.
void PosixReplacement::clear_leftovers() noexcept {
  // Both ages by the same call, so that a layer between the run and the
  // system that shifts times shifts both alike.
  struct stat fresh;
  if (fstatat(fd_, "", &fresh, AT_EMPTY_PATH) != 0) return;
  DIR* listing = listing_of(dir_.get());
  if (listing == nullptr) return;
  std::vector<std::string> candidates;
  while (const dirent* entry = readdir(listing)) {
    if (is_new_file_name(entry->d_name, target_name_) && entry->d_name != new_name_) {
      candidates.emplace_back(entry->d_name);
    }
  }
  closedir(listing);
  const uid_t user = geteuid();
  for (const std::string& name : candidates) {
    struct stat info;
    if (fstatat(dir_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == user &&
        info.st_mtime <= fresh.st_mtime - kLeftoverAge) {
      unlinkat(dir_.get(), name.c_str(), 0);
    }
  }
}

// An unnamed file goes with its descriptor.
void PosixReplacement::abandon() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!new_name_.empty()) ::unlinkat(dir_.get(), new_name_.c_str(), 0);
  new_name_.clear();
  disarm_pending(std::exchange(pending_ticket_, 0));
}

void PosixReplacement::abandon_and_fail(int err, rt::Operation operation) {
  abandon();
  try {
    fail_for_errno(err);
  } catch (rt::RunError& error) {
    error.at_operation(operation).about_file(name_);
    throw;
  }
}

void PosixReplacement::write(std::string_view bytes) {
  if (fd_ < 0) rt::fail(rt::kIllegalFunctionCall, rt::Operation::kWrite);
  while (!bytes.empty()) {
    const ssize_t written =
        retry_on_interrupt([&] { return ::write(fd_, bytes.data(), bytes.size()); });
    if (written < 0) abandon_and_fail(errno, rt::Operation::kWrite);
    if (written == 0) abandon_and_fail(ENOSPC, rt::Operation::kWrite);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PosixReplacement::start_flush() noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
  if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void PosixReplacement::flush() {
  if (fd_ < 0) rt::fail(rt::kIllegalFunctionCall, rt::Operation::kFlush);
  // Owner before mode: a change of owner clears the set-id bits. Both before
  // the flush, so that they reach the disk with the bytes.
  if (given_owner_ && retry_on_interrupt([&] { return fchown(fd_, owner_, group_); }) != 0 &&
      errno != EPERM) {
    abandon_and_fail(errno, rt::Operation::kReplace);
  }
  if (retry_on_interrupt([&] { return fchmod(fd_, mode_); }) != 0) {
    abandon_and_fail(errno, rt::Operation::kReplace);
  }
  if (retry_on_interrupt([&] { return fsync(fd_); }) != 0) {
    abandon_and_fail(errno, rt::Operation::kFlush);
  }
  flushed_ = true;
}

// The name lives only until the rename right after it; a signal in between
// finds it armed for removal.
void PosixReplacement::give_name() {
  const std::string from = descriptor_path(fd_);
  for (int tries = 0; tries < kMostNameTries; ++tries) {
    const std::string name = new_file_name(target_name_);
    const SignalsHeld held;
    if (retry_on_interrupt([&] {
          return ::linkat(AT_FDCWD, from.c_str(), dir_.get(), name.c_str(), AT_SYMLINK_FOLLOW);
        }) == 0) {
      new_name_ = name;
      pending_ticket_ = arm_pending(dir_.get(), new_name_);
      return;
    }
    if (errno != EEXIST) break;
  }
  abandon_and_fail(errno, rt::Operation::kReplace);
}

void PosixReplacement::put_in_place(DirectoryFlush& directories) {
  if (fd_ < 0 || !flushed_) rt::fail(rt::kIllegalFunctionCall, rt::Operation::kReplace);
  if (unnamed_) give_name();
  if (!close_succeeds(std::exchange(fd_, -1))) {
    abandon_and_fail(errno, rt::Operation::kFlush);
  }
  if (retry_on_interrupt([&] {
        return ::renameat(dir_.get(), new_name_.c_str(), dir_.get(), target_name_.c_str());
      }) != 0) {
    abandon_and_fail(errno, rt::Operation::kReplace);
  }
  new_name_.clear();
  disarm_pending(std::exchange(pending_ticket_, 0));
  directories.directories().add(std::move(dir_), dir_info_);
}

bool is_new_file_name(std::string_view entry, std::string_view target_name) {
  const std::string prefix = new_file_prefix(target_name);
  return entry.size() == prefix.size() + 6 && entry.starts_with(prefix) &&
         entry.substr(prefix.size()).find_first_not_of(kNameLetters) == std::string_view::npos;
}

// ---- DirectoryFlush

DirectoryFlush::DirectoryFlush() : directories_(std::make_unique<Directories>()) {}

DirectoryFlush::~DirectoryFlush() { flush(); }

void DirectoryFlush::flush() noexcept {
  for (const auto& dir : directories_->known) {
    retry_on_interrupt([&] { return fsync(dir.descriptor.get()); });
  }
  directories_->known.clear();
}

void remove_pending_replacements() noexcept {
  for (PendingReplacement& slot : pending) {
    if (slot.armed) {
      slot.armed = 0;
      ::unlinkat(slot.dir, slot.name, 0);
    }
  }
}

}  // namespace quilmb::system
