// A replacement's calls on Linux: a new file made in the target's directory
// by its descriptor, unnamed where the file system allows (O_TMPFILE) and
// named through /proc once complete, renamed over the target, and the
// directories flushed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "system/descriptor_linux.h"
#include "system/descriptor_posix.h"
#include "system/os_error.h"
#include "system/os_error_posix.h"
#include "system/replacement.h"
#include "system/replacement_primitives.h"
#include "system/safe_walk_linux.h"

namespace quilmb::system {

namespace {

// The file system, or the kernel, makes no unnamed files.
bool unnamed_files_refused(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// A new file not made: a directory gone on the way is Path not found.
[[noreturn]] void fail_making_new_file(int err) {
  fail_with_reason(err == ENOENT ? rt::kPathNotFound : error_for_errno(err), err);
}

// An existing target must be a regular file we may write. A file without
// any write bit is read-only, as the DOS attribute was, even for root.
void refuse_unwritable(const std::string& run_user, const WalkEnd& target) {
  if (!target.exists) return;
  if (!S_ISREG(target.info.st_mode)) fail_with_reason(rt::kPathFileAccessError, kNotARegularFile);
  if ((target.info.st_mode & 0222) == 0) fail_with_reason(rt::kPathFileAccessError, kReadOnlyFile);
  if (retry_on_interrupt([&] {
        return faccessat(target.dir.get(), target.name.c_str(), W_OK, AT_EACCESS);
      }) != 0) {
    explain_refusal(run_user, errno, target.path(), target.info, Access::kWrite);
    fail_for_errno();
  }
}

// The entry a bulletin's name finally names, refused as create refuses it.
WalkEnd replaceable_target(const RunWalks& walks, std::string_view dos_name) {
  WalkEnd target = walk_to_entry(walks, dos_name);
  rt::knowing_file_exists(target.exists,
                          [&] { refuse_unwritable(walks.platform().user_name, target); });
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

FileTime changed_at(const struct stat& info) { return std::chrono::seconds(info.st_mtime); }

// The signal mask PendingHeld gives back, and how many are held on this
// thread: only the outermost holds and gives back.
thread_local sigset_t mask_before_held;
thread_local int pending_held = 0;

}  // namespace

PendingHeld::PendingHeld() noexcept {
  if (pending_held == 0) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &mask_before_held);
  }
  ++pending_held;
}

PendingHeld::~PendingHeld() {
  if (--pending_held == 0) sigprocmask(SIG_SETMASK, &mask_before_held, nullptr);
}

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

// ---- The new file

struct NewFile::Platform {
  Platform(WalkEnd target, std::string user);

  // Gives the new file the name entry by make_entry() (0, or -1 and errno):
  // false when it is taken.
  template <typename MakeEntry>
  bool named(const EntryName& entry, MakeEntry&& make_entry);

  Descriptor dir;  // the target's directory
  struct stat dir_info {};
  std::string dir_path;  // as the walk reached it
  std::string target_name;
  bool target_exists = false;
  int fd = -1;
  bool unnamed = false;
  std::string new_name;      // empty while unnamed, and once put in place or abandoned
  bool given_owner = false;  // owner and group are set on the new file
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  Descriptor old_target;  // the target that exists, for paths only (O_PATH)
  std::string run_user;   // whom root's run became, as its refusals name it
};

NewFile::Platform::Platform(WalkEnd target, std::string user)
    : dir(std::move(target.dir)),
      dir_info(target.dir_info),
      dir_path(target.dir_path.empty() ? "." : target.dir_path),
      target_name(std::move(target.name)),
      target_exists(target.exists),
      old_target(std::move(target.entry)),
      run_user(std::move(user)) {
  if (target.exists) {
    mode = target.info.st_mode & 07777;
    owner = target.info.st_uid;
    group = target.info.st_gid;
    given_owner = true;
  } else {
    // Root's run that stays root never makes one in a directory another
    // user may write (identity.h): its new bulletins are root's.
    mode = 0666 & ~process_umask();
  }
  // The directory's descriptor from the walk serves for paths only; its
  // flush and listings need one opened for reading. Without read permission
  // they are let go.
  Descriptor readable = reopened_for_reading(dir.get());
  if (readable.is_open()) dir = std::move(readable);
}

template <typename MakeEntry>
bool NewFile::Platform::named(const EntryName& entry, MakeEntry&& make_entry) {
  if (retry_on_interrupt(make_entry) != 0) return false;
  new_name = entry;
  return true;
}

std::unique_ptr<NewFile> NewFile::for_target(const RunWalks& walks, std::string_view dos_name) {
  return std::unique_ptr<NewFile>(new NewFile(make_platform_part<Platform>(
      replaceable_target(walks, dos_name), walks.platform().user_name)));
}

ReplacementTarget NewFile::probe(const RunWalks& walks, std::string_view dos_name) {
  const WalkEnd target = replaceable_target(walks, dos_name);
  // The new file is made in the target's directory.
  if (retry_on_interrupt(
          [&] { return faccessat(target.dir.get(), ".", W_OK | X_OK, AT_EACCESS); }) != 0) {
    rt::knowing_file_exists(target.exists, [&] {
      explain_refusal(walks.platform().user_name, errno,
                      target.dir_path.empty() ? "." : target.dir_path, target.dir_info,
                      Access::kWrite);
      fail_for_errno();
    });
  }
  return ReplacementTarget{target.path(), target.exists};
}

bool NewFile::target_exists() const { return platform_->target_exists; }

EntryName NewFile::target_name() const { return platform_->target_name; }

std::uint32_t NewFile::process() const { return static_cast<std::uint32_t>(getpid()); }

// The file is named through /proc when complete; without it, a named file
// from the start.
bool NewFile::make_unnamed() {
  Platform& file = *platform_;
  file.fd = retry_on_interrupt(
      [&] { return ::openat(file.dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); });
  if (file.fd < 0 && !unnamed_files_refused(errno)) {
    explain_refusal(file.run_user, errno, file.dir_path, file.dir_info, Access::kWrite);
    fail_making_new_file(errno);
  }
  if (file.fd >= 0 && faccessat(AT_FDCWD, descriptor_path(file.fd).c_str(), F_OK, 0) == 0) {
    file.unnamed = true;
    return true;
  }
  if (file.fd >= 0) ::close(std::exchange(file.fd, -1));
  return false;
}

bool NewFile::make_named(const EntryName& entry) {
  Platform& file = *platform_;
  if (file.named(entry, [&] {
        file.fd =
            ::openat(file.dir.get(), entry.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        return file.fd < 0 ? -1 : 0;
      })) {
    return true;
  }
  if (errno != EEXIST) fail_making_new_file(errno);
  return false;
}

bool NewFile::give_name(const EntryName& entry) {
  Platform& file = *platform_;
  const std::string from = descriptor_path(file.fd);
  if (file.named(entry, [&] {
        return ::linkat(AT_FDCWD, from.c_str(), file.dir.get(), entry.c_str(), AT_SYMLINK_FOLLOW);
      })) {
    file.unnamed = false;
    return true;
  }
  if (errno != EEXIST) fail_for_errno();
  return false;
}

bool NewFile::unnamed() const { return platform_->unnamed; }

void NewFile::fail_every_name_taken() const { fail_making_new_file(EEXIST); }

void NewFile::write(std::string_view bytes) {
  const int fd = platform_->fd;
  while (!bytes.empty()) {
    const ssize_t written =
        retry_on_interrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (written < 0) fail_for_errno();
    if (written == 0) fail_for_errno(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void NewFile::start_flush() noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(platform_->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

// Owner before mode: a change of owner clears the set-id bits. Both before
// the flush, so that they reach the disk with the bytes.
void NewFile::take_old_ones_attributes() {
  const Platform& file = *platform_;
  if (file.given_owner &&
      retry_on_interrupt([&] { return fchown(file.fd, file.owner, file.group); }) != 0 &&
      errno != EPERM) {
    fail_for_errno();
  }
  if (retry_on_interrupt([&] { return fchmod(file.fd, file.mode); }) != 0) fail_for_errno();
}

void NewFile::flush_to_disk() {
  if (retry_on_interrupt([&] { return fsync(platform_->fd); }) != 0) fail_for_errno();
}

void NewFile::ready_for_rename() {
  rt::at_operation(rt::Operation::kFlush, 0, [&] {
    if (!close_succeeds(std::exchange(platform_->fd, -1))) fail_for_errno();
  });
}

// Linux refuses no rename for a while only.
bool NewFile::renamed_over_target(std::chrono::milliseconds) {
  const Platform& file = *platform_;
  if (retry_on_interrupt([&] {
        return ::renameat(file.dir.get(), file.new_name.c_str(), file.dir.get(),
                          file.target_name.c_str());
      }) != 0) {
    fail_for_errno();
  }
  return true;
}

void NewFile::in_place(DirectoryFlush& directories) {
  Platform& file = *platform_;
  file.new_name.clear();
  directories.platform_->add(std::move(file.dir), file.dir_info);
  if (file.old_target.is_open()) {
    directories.platform_->replaced.push_back(std::move(file.old_target));
  }
}

void NewFile::remove_by_name() const noexcept {
  const Platform& file = *platform_;
  if (!file.new_name.empty()) ::unlinkat(file.dir.get(), file.new_name.c_str(), 0);
}

// An unnamed file goes with its descriptor.
void NewFile::discard() noexcept {
  Platform& file = *platform_;
  if (file.fd >= 0) ::close(std::exchange(file.fd, -1));
  remove_by_name();
  file.new_name.clear();
}

// The new file's age and the entries' by the same call, so that a layer
// between the run and the system that shifts times shifts both alike.
std::optional<FileTime> NewFile::made_at() const noexcept {
  struct stat fresh;
  if (fstatat(platform_->fd, "", &fresh, AT_EMPTY_PATH) != 0) return std::nullopt;
  return changed_at(fresh);
}

std::vector<EntryName> NewFile::entries_beside() const noexcept {
  std::vector<EntryName> entries;
  DIR* listing = listing_of(platform_->dir.get());
  if (listing == nullptr) return entries;
  while (const dirent* entry = readdir(listing)) entries.emplace_back(entry->d_name);
  closedir(listing);
  return entries;
}

void NewFile::remove_entry_if(
    const EntryName& entry,
    const std::function<bool(const LeftoverCandidate&)>& leftover) const noexcept {
  const int dir = platform_->dir.get();
  struct stat info;
  if (fstatat(dir, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      leftover({S_ISREG(info.st_mode), info.st_uid == geteuid(), changed_at(info)})) {
    unlinkat(dir, entry.c_str(), 0);
  }
}

}  // namespace quilmb::system
