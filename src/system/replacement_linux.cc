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
void refuse_unwritable(const WalkEnd& target) {
  if (!target.exists) return;
  if (!S_ISREG(target.info.st_mode)) fail_with_reason(rt::kPathFileAccessError, kNotARegularFile);
  if ((target.info.st_mode & 0222) == 0) fail_with_reason(rt::kPathFileAccessError, kReadOnlyFile);
  if (retry_on_interrupt([&] {
        return faccessat(target.dir.get(), target.name.c_str(), W_OK, AT_EACCESS);
      }) != 0) {
    explain_refusal(errno, target.path(), target.info, Access::kWrite);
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

namespace {

class LinuxNewFile final : public NewFile {
 public:
  explicit LinuxNewFile(WalkEnd target);

  bool target_exists() const override { return target_exists_; }
  EntryName target_name() const override { return target_name_; }
  std::uint32_t process() const override { return static_cast<std::uint32_t>(getpid()); }
  bool make_unnamed() override;
  bool make_named(const EntryName& entry) override;
  bool give_name(const EntryName& entry) override;
  bool unnamed() const override { return unnamed_; }
  [[noreturn]] void fail_every_name_taken() const override { fail_making_new_file(EEXIST); }
  void write(std::string_view bytes) override;
  void start_flush() noexcept override;
  void take_old_ones_attributes() override;
  void flush_to_disk() override;
  void ready_for_rename() override;
  bool renamed_over_target(std::chrono::milliseconds wait) override;
  void in_place(DirectoryFlush& directories) override;
  void remove_by_name() const noexcept override;
  void discard() noexcept override;
  std::optional<FileTime> made_at() const noexcept override;
  std::vector<EntryName> entries_beside() const noexcept override;
  void remove_entry_if(
      const EntryName& entry,
      const std::function<bool(const LeftoverCandidate&)>& leftover) const noexcept override;

 private:
  Descriptor dir_;  // the target's directory
  struct stat dir_info_ {};
  std::string dir_path_;  // as the walk reached it
  std::string target_name_;
  bool target_exists_ = false;
  int fd_ = -1;
  bool unnamed_ = false;
  std::string new_name_;      // empty while unnamed, and once put in place or abandoned
  bool given_owner_ = false;  // owner and group are set on the new file
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  Descriptor old_target_;  // the target that exists, for paths only (O_PATH)
};

LinuxNewFile::LinuxNewFile(WalkEnd target)
    : dir_(std::move(target.dir)),
      dir_info_(target.dir_info),
      dir_path_(target.dir_path.empty() ? "." : target.dir_path),
      target_name_(std::move(target.name)),
      target_exists_(target.exists),
      old_target_(std::move(target.entry)) {
  if (target.exists) {
    mode_ = target.info.st_mode & 07777;
    owner_ = target.info.st_uid;
    group_ = target.info.st_gid;
    given_owner_ = true;
  } else {
    // Root's run that stays root never makes one in a directory another
    // user may write (identity.h): its new bulletins are root's.
    mode_ = 0666 & ~process_umask();
  }
  // The directory's descriptor from the walk serves for paths only; its
  // flush and listings need one opened for reading. Without read permission
  // they are let go.
  Descriptor readable = reopened_for_reading(dir_.get());
  if (readable.is_open()) dir_ = std::move(readable);
}

// The file is named through /proc when complete; without it, a named file
// from the start.
bool LinuxNewFile::make_unnamed() {
  fd_ = retry_on_interrupt(
      [&] { return ::openat(dir_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); });
  if (fd_ < 0 && !unnamed_files_refused(errno)) {
    explain_refusal(errno, dir_path_, dir_info_, Access::kWrite);
    fail_making_new_file(errno);
  }
  if (fd_ >= 0 && faccessat(AT_FDCWD, descriptor_path(fd_).c_str(), F_OK, 0) == 0) {
    unnamed_ = true;
    return true;
  }
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  return false;
}

bool LinuxNewFile::make_named(const EntryName& entry) {
  fd_ = retry_on_interrupt([&] {
    return ::openat(dir_.get(), entry.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  });
  if (fd_ >= 0) {
    new_name_ = entry;
    return true;
  }
  if (errno != EEXIST) fail_making_new_file(errno);
  return false;
}

bool LinuxNewFile::give_name(const EntryName& entry) {
  const std::string from = descriptor_path(fd_);
  if (retry_on_interrupt([&] {
        return ::linkat(AT_FDCWD, from.c_str(), dir_.get(), entry.c_str(), AT_SYMLINK_FOLLOW);
      }) == 0) {
    new_name_ = entry;
    unnamed_ = false;
    return true;
  }
  if (errno != EEXIST) fail_for_errno();
  return false;
}

void LinuxNewFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written =
        retry_on_interrupt([&] { return ::write(fd_, bytes.data(), bytes.size()); });
    if (written < 0) fail_for_errno();
    if (written == 0) fail_for_errno(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void LinuxNewFile::start_flush() noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

// Owner before mode: a change of owner clears the set-id bits. Both before
// the flush, so that they reach the disk with the bytes.
void LinuxNewFile::take_old_ones_attributes() {
  if (given_owner_ && retry_on_interrupt([&] { return fchown(fd_, owner_, group_); }) != 0 &&
      errno != EPERM) {
    fail_for_errno();
  }
  if (retry_on_interrupt([&] { return fchmod(fd_, mode_); }) != 0) fail_for_errno();
}

void LinuxNewFile::flush_to_disk() {
  if (retry_on_interrupt([&] { return fsync(fd_); }) != 0) fail_for_errno();
}

void LinuxNewFile::ready_for_rename() {
  rt::at_operation(rt::Operation::kFlush, 0, [&] {
    if (!close_succeeds(std::exchange(fd_, -1))) fail_for_errno();
  });
}

// Linux refuses no rename for a while only.
bool LinuxNewFile::renamed_over_target(std::chrono::milliseconds) {
  if (retry_on_interrupt([&] {
        return ::renameat(dir_.get(), new_name_.c_str(), dir_.get(), target_name_.c_str());
      }) != 0) {
    fail_for_errno();
  }
  return true;
}

void LinuxNewFile::in_place(DirectoryFlush& directories) {
  new_name_.clear();
  auto& flush = flush_of(directories);
  flush.add(std::move(dir_), dir_info_);
  if (old_target_.is_open()) flush.replaced.push_back(std::move(old_target_));
}

void LinuxNewFile::remove_by_name() const noexcept {
  if (!new_name_.empty()) ::unlinkat(dir_.get(), new_name_.c_str(), 0);
}

// An unnamed file goes with its descriptor.
void LinuxNewFile::discard() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  remove_by_name();
  new_name_.clear();
}

// The new file's age and the candidates' by the same call, so that a layer
// between the run and the system that shifts times shifts both alike.
std::optional<FileTime> LinuxNewFile::made_at() const noexcept {
  struct stat fresh;
  if (fstatat(fd_, "", &fresh, AT_EMPTY_PATH) != 0) return std::nullopt;
  return changed_at(fresh);
}

std::vector<EntryName> LinuxNewFile::entries_beside() const noexcept {
  std::vector<EntryName> entries;
  DIR* listing = listing_of(dir_.get());
  if (listing == nullptr) return entries;
  while (const dirent* entry = readdir(listing)) entries.emplace_back(entry->d_name);
  closedir(listing);
  return entries;
}

void LinuxNewFile::remove_entry_if(
    const EntryName& entry,
    const std::function<bool(const LeftoverCandidate&)>& leftover) const noexcept {
  struct stat info;
  if (fstatat(dir_.get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      leftover({S_ISREG(info.st_mode), info.st_uid == geteuid(), changed_at(info)})) {
    unlinkat(dir_.get(), entry.c_str(), 0);
  }
}

}  // namespace

std::unique_ptr<NewFile> new_file_for(std::string_view dos_name) {
  return std::make_unique<LinuxNewFile>(replaceable_target(dos_name));
}

ReplacementTarget probe_target(std::string_view dos_name) {
  const WalkEnd target = replaceable_target(dos_name);
  // The new file is made in the target's directory.
  if (retry_on_interrupt(
          [&] { return faccessat(target.dir.get(), ".", W_OK | X_OK, AT_EACCESS); }) != 0) {
    rt::knowing_file_exists(target.exists, [&] {
      explain_refusal(errno, target.dir_path.empty() ? "." : target.dir_path, target.dir_info,
                      Access::kWrite);
      fail_for_errno();
    });
  }
  return ReplacementTarget{target.path(), target.exists};
}

}  // namespace quilmb::system
