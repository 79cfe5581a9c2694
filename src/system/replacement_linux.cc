// Bulletins replaced on Linux: a new file made in the target's directory by
// its descriptor, unnamed where the file system allows, then named and
// renamed over the target only once complete and on the disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include "system/descriptor_linux.h"
#include "system/descriptor_posix.h"
#include "system/os_error.h"
#include "system/os_error_posix.h"
#include "system/replacement.h"
#include "system/safe_walk_linux.h"

namespace quilmb::system {

namespace {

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

// ---- The new file's name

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

// Whether entry is a new file of a replacement of the file target_name:
// "." + the name (cut to leave room) + "." + six ASCII letters or digits.
bool is_new_file_name(std::string_view entry, std::string_view target_name) {
  const std::string prefix = new_file_prefix(target_name);
  return entry.size() == prefix.size() + 6 && entry.starts_with(prefix) &&
         entry.substr(prefix.size()).find_first_not_of(kNameLetters) == std::string_view::npos;
}

// ---- The new file

// The file system, or the kernel, makes no unnamed files.
bool unnamed_files_refused(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// A new file not made: a directory gone on the way is Path not found.
[[noreturn]] void fail_making_new_file(int err) {
  fail_with_reason(err == ENOENT ? rt::kPathNotFound : error_for_errno(err), err);
}

// An existing target must be a regular file we may write. A file without
// any write bit is read-only, as the DOS attribute was, even for root.
void refuse_unwritable(const WalkEnd& target) {
  if (!target.exists) return;
  if (!S_ISREG(target.info.st_mode)) fail_with_reason(rt::kPathFileAccessError, kNotARegularFile);
  if ((target.info.st_mode & 0222) == 0) fail_with_reason(rt::kPathFileAccessError, kReadOnlyFile);
  if (retry_on_interrupt([&] {
        return faccessat(target.dir.get(), target.name.c_str(), W_OK, AT_EACCESS);
      }) != 0) {
    fail_for_errno();
  }
}

// The entry a bulletin's name finally names, refused as create refuses it.
WalkEnd replaceable_target(std::string_view dos_name) {
  WalkEnd target = walk_to_entry(dos_name);
  rt::knowing_file_exists(target.exists, [&] { refuse_unwritable(target); });
  return target;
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
struct DirectoryFlush::Platform {
  struct Directory {
    Descriptor descriptor;
    dev_t device;
    ino_t inode;
  };
  std::vector<Directory> known;
  // The old bulletins replaced, still held: their blocks are freed when
  // these go, after the directories' flush, not in the renames.
  std::vector<Descriptor> replaced;

  // dir is a descriptor of the directory whose status is info.
  void add(Descriptor dir, const struct stat& info) {
    for (const Directory& directory : known) {
      if (directory.device == info.st_dev && directory.inode == info.st_ino) return;
    }
    known.push_back({std::move(dir), info.st_dev, info.st_ino});
  }
};

DirectoryFlush::DirectoryFlush() : platform_(make_platform_part<Platform>()) {}

void DirectoryFlush::flush() noexcept {
  for (const auto& dir : platform_->known) {
    retry_on_interrupt([&] { return fsync(dir.descriptor.get()); });
  }
  platform_->known.clear();
  platform_->replaced.clear();
}

// ---- Replacement

struct Replacement::Platform {
  Platform(WalkEnd target, std::string_view dos_name);
  ~Platform() { abandon(); }

  void make_new_file();
  void clear_leftovers() noexcept;
  // Gives the new file a name not taken yet, by make_entry(name) (0, or -1
  // and errno), and arms it for removal: a signal that ends the run must find
  // it armed from the moment it has the name. Returns 0, or the errno of the
  // last try.
  template <typename MakeEntry>
  int name_new_file(MakeEntry&& make_entry);
  // Names the unnamed new file through /proc; the name lives only until the
  // rename right after it.
  void give_name();
  // Closes and removes the new file; the target is left as it was.
  void abandon() noexcept;
  // Fails with errno value err.
  [[noreturn]] void abandon_and_fail(int err, rt::Operation operation);

  Descriptor dir;  // the target's directory
  struct stat dir_info {};
  std::string target_name;
  std::string name;  // as the run built it
  int fd = -1;
  bool unnamed = false;
  bool flushed = false;
  std::string new_name;      // empty while unnamed, and once put in place or abandoned
  bool given_owner = false;  // owner and group are set on the new file
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::uint64_t pending_ticket = 0;
  Descriptor old_target;  // the target that exists, for paths only (O_PATH)
};

Replacement::Platform::Platform(WalkEnd target, std::string_view dos_name)
    : dir(std::move(target.dir)),
      dir_info(target.dir_info),
      target_name(std::move(target.name)),
      name(dos_name),
      old_target(std::move(target.entry)) {
  if (target.exists) {
    mode = target.info.st_mode & 07777;
    owner = target.info.st_uid;
    group = target.info.st_gid;
    given_owner = true;
  } else {
    mode = 0666 & ~process_umask();
    // A bulletin root makes in a directory of another user's is that
    // user's, as the user's own run would make it: one of root's there
    // would be refused by the walk of the next run. Root's run stays root
    // only on a board of root's with root's QUILMB.CFG (identity.h), whose
    // line 4 may still name a directory of the board's user.
    if (geteuid() == 0 && dir_info.st_uid != 0) {
      owner = dir_info.st_uid;
      group = dir_info.st_gid;
      given_owner = true;
    }
  }
  // The directory's descriptor from the walk serves for paths only; its
  // flush and listings need one opened for reading. Without read permission
  // they are let go.
  Descriptor readable = reopened_for_reading(dir.get());
  if (readable.is_open()) dir = std::move(readable);
}

Replacement Replacement::create(std::string_view dos_name) {
  return opening(dos_name, [&] {
    WalkEnd target = replaceable_target(dos_name);
    const bool exists = target.exists;
    Replacement replacement(make_platform_part<Platform>(std::move(target), dos_name));
    rt::knowing_file_exists(exists, [&] { replacement.platform_->make_new_file(); });
    replacement.platform_->clear_leftovers();
    return replacement;
  });
}

ReplacementTarget Replacement::probe(std::string_view dos_name) {
  return opening(dos_name, [&] {
    const WalkEnd target = replaceable_target(dos_name);
    // The new file is made in the target's directory.
    if (retry_on_interrupt(
            [&] { return faccessat(target.dir.get(), ".", W_OK | X_OK, AT_EACCESS); }) != 0) {
      rt::knowing_file_exists(target.exists, [] { fail_for_errno(); });
    }
    return ReplacementTarget{target.path(), target.exists};
  });
}

void Replacement::Platform::make_new_file() {
  fd = retry_on_interrupt(
      [&] { return ::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); });
  if (fd < 0 && !unnamed_files_refused(errno)) {
    fail_making_new_file(errno);
  }
  // The file is named through /proc when complete; without it, a named file
  // from the start.
  if (fd >= 0 && faccessat(AT_FDCWD, descriptor_path(fd).c_str(), F_OK, 0) == 0) {
    unnamed = true;
    return;
  }
  if (fd >= 0) ::close(std::exchange(fd, -1));
  const int err = name_new_file([this](const char* entry) {
    fd = ::openat(dir.get(), entry, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    return fd < 0 ? -1 : 0;
  });
  if (err != 0) fail_making_new_file(err);
}

template <typename MakeEntry>
int Replacement::Platform::name_new_file(MakeEntry&& make_entry) {
  for (int tries = 0; tries < kMostNameTries; ++tries) {
    const std::string entry = new_file_name(target_name);
    const SignalsHeld held;
    if (retry_on_interrupt([&] { return make_entry(entry.c_str()); }) == 0) {
      new_name = entry;
      pending_ticket = arm_pending(dir.get(), new_name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

void Replacement::Platform::give_name() {
  const std::string from = descriptor_path(fd);
  const int err = name_new_file([&](const char* entry) {
    return ::linkat(AT_FDCWD, from.c_str(), dir.get(), entry, AT_SYMLINK_FOLLOW);
  });
  if (err != 0) abandon_and_fail(err, rt::Operation::kReplace);
}

// Removes, beside the target, the new files of earlier runs that a kill or
// a power cut left: regular files of the run's user named as this
// replacement names its own, not changed for a minute (so never those of a
// run going on at the same moment). Their age is taken against the new
// file's, the file system's own clock. Nothing else is touched, and what
// cannot be listed, looked at or removed is let be.
void Replacement::Platform::clear_leftovers() noexcept {
  // Both ages by the same call, so that a layer between the run and the
  // system that shifts times shifts both alike.
  struct stat fresh;
  if (fstatat(fd, "", &fresh, AT_EMPTY_PATH) != 0) return;
  DIR* listing = listing_of(dir.get());
  if (listing == nullptr) return;
  std::vector<std::string> candidates;
  while (const dirent* entry = readdir(listing)) {
    if (is_new_file_name(entry->d_name, target_name) && entry->d_name != new_name) {
      candidates.emplace_back(entry->d_name);
    }
  }
  closedir(listing);
  const uid_t user = geteuid();
  for (const std::string& candidate : candidates) {
    struct stat info;
    if (fstatat(dir.get(), candidate.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == user &&
        info.st_mtime <= fresh.st_mtime - kLeftoverAge) {
      unlinkat(dir.get(), candidate.c_str(), 0);
    }
  }
}

// An unnamed file goes with its descriptor.
void Replacement::Platform::abandon() noexcept {
  if (fd >= 0) ::close(std::exchange(fd, -1));
  if (!new_name.empty()) ::unlinkat(dir.get(), new_name.c_str(), 0);
  new_name.clear();
  disarm_pending(std::exchange(pending_ticket, 0));
}

void Replacement::Platform::abandon_and_fail(int err, rt::Operation operation) {
  abandon();
  throw errno_error(err).at_operation(operation).about_file(name);
}

void Replacement::write(std::string_view bytes) {
  Platform& file = platform(rt::Operation::kWrite);
  if (file.fd < 0) rt::fail(rt::kIllegalFunctionCall, rt::Operation::kWrite);
  while (!bytes.empty()) {
    const ssize_t written =
        retry_on_interrupt([&] { return ::write(file.fd, bytes.data(), bytes.size()); });
    if (written < 0) file.abandon_and_fail(errno, rt::Operation::kWrite);
    if (written == 0) file.abandon_and_fail(ENOSPC, rt::Operation::kWrite);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void Replacement::start_flush() noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
  if (platform_ && platform_->fd >= 0)
    ::sync_file_range(platform_->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void Replacement::flush() {
  Platform& file = platform(rt::Operation::kFlush);
  if (file.fd < 0) rt::fail(rt::kIllegalFunctionCall, rt::Operation::kFlush);
  // Owner before mode: a change of owner clears the set-id bits. Both before
  // the flush, so that they reach the disk with the bytes.
  if (file.given_owner &&
      retry_on_interrupt([&] { return fchown(file.fd, file.owner, file.group); }) != 0 &&
      errno != EPERM) {
    file.abandon_and_fail(errno, rt::Operation::kReplace);
  }
  if (retry_on_interrupt([&] { return fchmod(file.fd, file.mode); }) != 0) {
    file.abandon_and_fail(errno, rt::Operation::kReplace);
  }
  if (retry_on_interrupt([&] { return fsync(file.fd); }) != 0) {
    file.abandon_and_fail(errno, rt::Operation::kFlush);
  }
  file.flushed = true;
}

void Replacement::put_in_place(DirectoryFlush& directories) {
  Platform& file = platform(rt::Operation::kReplace);
  if (file.fd < 0 || !file.flushed) rt::fail(rt::kIllegalFunctionCall, rt::Operation::kReplace);
  if (file.unnamed) file.give_name();
  if (!close_succeeds(std::exchange(file.fd, -1))) {
    file.abandon_and_fail(errno, rt::Operation::kFlush);
  }
  if (retry_on_interrupt([&] {
        return ::renameat(file.dir.get(), file.new_name.c_str(), file.dir.get(),
                          file.target_name.c_str());
      }) != 0) {
    file.abandon_and_fail(errno, rt::Operation::kReplace);
  }
  file.new_name.clear();
  disarm_pending(std::exchange(file.pending_ticket, 0));
  directories.platform_->add(std::move(file.dir), file.dir_info);
  if (file.old_target.is_open()) {
    directories.platform_->replaced.push_back(std::move(file.old_target));
  }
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
