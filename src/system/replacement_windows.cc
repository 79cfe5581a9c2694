// A replacement's calls on Windows: the target's folder reached by the walk
// (safe_walk_windows.h) and the target looked at in it as itself; a new file
// made in that folder by its handle, marked for deletion while it is written
// so that the system removes it if the run dies, flushed, then renamed over
// the target by its handle, the target named in the folder's handle.
// Where the system refuses a call by handle, the way before it: a new file
// not marked, moved over the target by name with write-through.
#include "system/replacement_windows.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "dos/dos_name_rules.h"
#include "system/dos_names.h"
#include "system/dos_names_windows.h"
#include "system/os_error.h"
#include "system/os_error_windows.h"
#include "system/replacement.h"
#include "system/replacement_primitives.h"
#include "system/safe_walk_windows.h"

namespace quilmb::system {

namespace {

// The largest single write; the call takes a 32-bit count.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;
// The attributes a new bulletin takes from the old one; none: FILE_ATTRIBUTE_NORMAL.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// MinGW's headers hold this class behind a version test that no
// _WIN32_WINNT passes; it follows FileIdExtdDirectoryRestartInfo, as in
// Windows' own (Windows 10 1607 and later).
constexpr auto kFileDispositionInfoEx =
    static_cast<FILE_INFO_BY_HANDLE_CLASS>(FileIdExtdDirectoryRestartInfo + 1);
static_assert(FileIdExtdDirectoryRestartInfo == 20);
// The system's class of a rename with flags (Windows 10 1607 and later),
// which MinGW's headers lack.
constexpr auto kFileRenameInformationEx = static_cast<FILE_INFORMATION_CLASS>(65);

// Whether code says that the system, or the file system, has no such call or
// flag, rather than refusing this file.
bool call_not_taken(DWORD code) {
  return code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED ||
         code == ERROR_INVALID_FUNCTION || code == ERROR_CALL_NOT_IMPLEMENTED;
}

// ---- The calls by handle

// How the new file is marked for deletion when its handle closes.
enum class Mark { kNone, kPosix, kPlain };

// Marks the file of handle for deletion when the handle closes, or clears the
// mark, the way given; false, with the last error, when refused.
bool set_deletion(HANDLE file, Mark way, bool deleted) {
  if (way == Mark::kPosix) {
    const DWORD flags = deleted
                            ? FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS
                            : FILE_DISPOSITION_FLAG_DO_NOT_DELETE;
    FILE_DISPOSITION_INFO_EX info{flags};
    return SetFileInformationByHandle(file, kFileDispositionInfoEx, &info, sizeof info);
  }
  FILE_DISPOSITION_INFO info{deleted};
  return SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info);
}

// Marks a new file for deletion the first way the system takes: with POSIX
// semantics, its name goes when the handle closes even if others hold it
// open. Unmarked where neither is taken.
Mark marked_for_deletion(HANDLE file) {
  HandleCalls& calls = handle_calls();
  for (const Mark way : {Mark::kPosix, Mark::kPlain}) {
    bool& taken = way == Mark::kPosix ? calls.posix_deletion : calls.deletion;
    if (!taken) continue;
    if (set_deletion(file, way, true)) return way;
    if (call_not_taken(GetLastError())) taken = false;
  }
  return Mark::kNone;
}

// Renames the file of handle over the entry target of the folder dir, named
// in that folder's handle so that no path is looked up again; ERROR_SUCCESS
// or the error code. With POSIX semantics a target that others hold open
// with delete sharing is replaced too, and they keep the old file.
DWORD renamed_by_handle(HANDLE file, HANDLE dir, const std::wstring& target, bool posix) {
  // FileName is the struct's last member; its one element holds the NUL.
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* info = new (buffer.data()) FILE_RENAME_INFO{};
  if (posix) {
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  } else {
    info->ReplaceIfExists = TRUE;
  }
  info->RootDirectory = dir;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
  // The system's own call: the plain one would take the name for a path
  // from the current directory.
  IO_STATUS_BLOCK status_block{};
  const NTSTATUS status =
      NtSetInformationFile(file, &status_block, info, static_cast<ULONG>(buffer.size()),
                           posix ? kFileRenameInformationEx : FileRenameInformation);
  return status >= 0 ? ERROR_SUCCESS : RtlNtStatusToDosError(status);
}

// ---- The target

// Why a bulletin could not be moved over: the system may report a target held
// open without delete sharing as access denied, so a test opening for
// deletion tells a sharing violation (Permission denied) from a refusal.
DWORD move_refusal(DWORD code, const OwnedHandle& dir, const std::wstring& target_name) {
  if (code != ERROR_ACCESS_DENIED) return code;
  DWORD error = ERROR_SUCCESS;
  const OwnedHandle probe = opened_in(dir, target_name, DELETE, &error);
  return probe.valid() ? code : error;
}

// Whether a refused rename may pass when tried again: a sharing violation;
// or access denied, which a target pending deletion, or open in another run
// between its rename and its close, gives as well as a lasting refusal. A
// target made read-only or a directory meanwhile is refused for good.
bool may_pass_later(DWORD code, const OwnedHandle& dir, const std::wstring& target_name) {
  if (code == ERROR_SHARING_VIOLATION) return true;
  if (code != ERROR_ACCESS_DENIED) return false;
  DWORD error = ERROR_SUCCESS;
  const OwnedHandle target = opened_in(dir, target_name, FILE_READ_ATTRIBUTES, &error);
  FILE_BASIC_INFO info{};
  return !target.valid() ||
         !GetFileInformationByHandleEx(target.get(), FileBasicInfo, &info, sizeof info) ||
         (info.FileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

// The target as create finds it, refused as create refuses it: its folder
// and itself as the walk found them.
struct Target {
  std::string path;
  WalkEnd end;
  bool exists = false;
  DWORD attributes = 0;
};

Target replaceable_target(std::string_view dos_name) {
  check_dos_name(dos_name);
  Target target;
  target.path = dos_name;
  if (dos::is_separator(target.path.back())) {
    fail_with_reason(rt::kPathFileAccessError, kIsADirectory);
  }
  target.end = walk_to_entry(dos_name, LastStep::kAsItself);
  target.exists = target.end.entry.valid();
  if (!target.exists) return target;
  target.attributes = target.end.attributes;
  // A directory, or a bulletin with the read-only attribute, is left alone.
  rt::knowing_file_exists(true, [&] {
    if ((target.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      fail_with_reason(rt::kPathFileAccessError, kIsADirectory);
    }
    if ((target.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      fail_with_reason(rt::kPathFileAccessError, kReadOnlyFile);
    }
  });
  return target;
}

// Held by the event thread's removal and by the replacement's steps with the
// table of new files under way (PendingHeld).
std::mutex pending_lock;

}  // namespace

HandleCalls& handle_calls() {
  static HandleCalls calls;
  return calls;
}

// ---- The directories to flush

// Windows flushes no directory without backup privileges. Each new entry is
// written through by its rename instead: the new file is opened for
// write-through, and a move by name asks for it (MOVEFILE_WRITE_THROUGH), so
// the directories need no flush of their own.
struct DirectoryFlush::Platform {};

DirectoryFlush::DirectoryFlush() : platform_(make_platform_part<Platform>()) {}

void DirectoryFlush::flush() noexcept {}

// ---- The lock of the table of new files under way

PendingHeld::PendingHeld() noexcept { pending_lock.lock(); }

PendingHeld::~PendingHeld() { pending_lock.unlock(); }

// ---- The new file

// A new file beside the target under a name of its own, hidden while it is
// written and marked for deletion until it is put in place, and open to
// deletion so that a console event can remove it while it is open.
struct NewFile::Platform {
  explicit Platform(Target target);

  // Puts the new file over the target the first way the system takes:
  // ERROR_SUCCESS, or the error code of the way that refused.
  DWORD replace_target();

  OwnedHandle dir_handle;     // the target's folder, as the walk reached it
  std::wstring dir;          // its path, for the calls by name
  std::wstring target_name;  // the target's name in it
  std::wstring target_path;  // the whole name, for the calls by name
  bool target_exists;
  DWORD attributes;  // the old bulletin's that the new one takes
  HANDLE handle = INVALID_HANDLE_VALUE;
  Mark mark = Mark::kNone;
  std::wstring new_path;  // empty once put in place or abandoned
};

NewFile::Platform::Platform(Target target)
    : dir_handle(std::move(target.end.dir)),
      dir(std::move(target.end.dir_path)),
      target_name(std::move(target.end.name)),
      target_path(dir + target_name),
      target_exists(target.exists),
      attributes(target.exists ? target.attributes & kKeptAttributes : 0) {}

DWORD NewFile::Platform::replace_target() {
  HandleCalls& calls = handle_calls();
  if (handle != INVALID_HANDLE_VALUE) {
    for (const bool posix : {true, false}) {
      bool& taken = posix ? calls.posix_rename : calls.rename;
      if (!taken) continue;
      const DWORD code = renamed_by_handle(handle, dir_handle.get(), target_name, posix);
      if (!call_not_taken(code)) return code;
      taken = false;
    }
    // By its name, which needs the new file closed.
    if (!CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE))) return GetLastError();
  }
  return MoveFileExW(new_path.c_str(), target_path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? ERROR_SUCCESS
             : GetLastError();
}

std::unique_ptr<NewFile> NewFile::for_target(const RunWalks&, std::string_view dos_name) {
  return std::unique_ptr<NewFile>(
      new NewFile(make_platform_part<Platform>(replaceable_target(dos_name))));
}

ReplacementTarget NewFile::probe(const RunWalks&, std::string_view dos_name) {
  const Target target = replaceable_target(dos_name);
  return ReplacementTarget{target.path, target.exists};
}

bool NewFile::target_exists() const { return platform_->target_exists; }

EntryName NewFile::target_name() const { return platform_->target_name; }

std::uint32_t NewFile::process() const { return GetCurrentProcessId(); }

bool NewFile::make_unnamed() { return false; }

// Write-through, so that the rename through this handle reaches the disk
// before it returns.
bool NewFile::make_named(const EntryName& entry) {
  Platform& file = *platform_;
  DWORD error = ERROR_SUCCESS;
  file.handle = created_in(file.dir_handle, entry, GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                           FILE_ATTRIBUTE_HIDDEN, FILE_WRITE_THROUGH, &error)
                    .release();
  if (file.handle == INVALID_HANDLE_VALUE) {
    if (error == ERROR_FILE_EXISTS) return false;
    throw windows_error(error);
  }
  file.new_path = file.dir + entry;
  file.mark = marked_for_deletion(file.handle);
  return true;
}

bool NewFile::give_name(const EntryName&) { return true; }

bool NewFile::unnamed() const { return false; }

void NewFile::fail_every_name_taken() const { throw windows_error(ERROR_FILE_EXISTS); }

void NewFile::write(std::string_view bytes) {
  const HANDLE handle = platform_->handle;
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(std::min(bytes.size(), kLargestCall));
    if (!WriteFile(handle, bytes.data(), count, &written, nullptr)) fail_for_last_error();
    if (written == 0) throw windows_error(ERROR_DISK_FULL);
    bytes.remove_prefix(written);
  }
}

// FlushFileBuffers does it all: there is no call that starts writing out
// without waiting.
void NewFile::start_flush() noexcept {}

// The old bulletin's attributes, and no longer hidden, before the flush so
// that they reach the disk with the bytes.
void NewFile::take_old_ones_attributes() {
  const Platform& file = *platform_;
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = file.attributes != 0 ? file.attributes : FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(file.handle, FileBasicInfo, &basic, sizeof basic)) {
    fail_for_last_error();
  }
}

void NewFile::flush_to_disk() {
  if (!FlushFileBuffers(platform_->handle)) fail_for_last_error();
}

// The mark is cleared right before the rename: a run that dies between the
// two leaves the new file, for the next run to clear.
void NewFile::ready_for_rename() {
  Platform& file = *platform_;
  if (file.mark != Mark::kNone && !set_deletion(file.handle, file.mark, false)) {
    fail_for_last_error();
  }
  file.mark = Mark::kNone;
}

// A bulletin the board holds open without delete sharing cannot be replaced:
// Permission denied, as a busy file was on DOS, once the tries are over.
bool NewFile::renamed_over_target(std::chrono::milliseconds wait) {
  Platform& file = *platform_;
  const DWORD code = file.replace_target();
  if (code == ERROR_SUCCESS) return true;
  if (wait.count() == 0 || !may_pass_later(code, file.dir_handle, file.target_name)) {
    throw windows_error(move_refusal(code, file.dir_handle, file.target_name));
  }
  Sleep(static_cast<DWORD>(wait.count()));
  return false;
}

// In place: nothing may remove it by the handle or the old name now.
void NewFile::in_place(DirectoryFlush&) {
  Platform& file = *platform_;
  file.new_path.clear();
  if (file.handle != INVALID_HANDLE_VALUE) {
    CloseHandle(std::exchange(file.handle, INVALID_HANDLE_VALUE));
  }
}

void NewFile::remove_by_name() const noexcept {
  if (!platform_->new_path.empty()) DeleteFileW(platform_->new_path.c_str());
}

// The new file goes by its handle where it can (its name is the process's
// own until then), and by its name otherwise.
void NewFile::discard() noexcept {
  Platform& file = *platform_;
  if (file.handle != INVALID_HANDLE_VALUE) {
    if (!file.new_path.empty()) set_deletion(file.handle, Mark::kPlain, true);
    CloseHandle(std::exchange(file.handle, INVALID_HANDLE_VALUE));
  }
  remove_by_name();
  file.new_path.clear();
}

// The leftovers of a power cut, or of a kill before the system took the mark
// (or where it takes none), are known by the new file's time.
std::optional<FileTime> NewFile::made_at() const noexcept {
  FILE_BASIC_INFO fresh;
  if (!GetFileInformationByHandleEx(platform_->handle, FileBasicInfo, &fresh, sizeof fresh)) {
    return std::nullopt;
  }
  return FileTime(fresh.LastWriteTime.QuadPart);
}

// Only the names that start with ".", as a new file's do.
std::vector<EntryName> NewFile::entries_beside() const noexcept {
  std::vector<EntryName> entries;
  WIN32_FIND_DATAW found;
  const HANDLE listing = FindFirstFileExW((platform_->dir + L".*").c_str(), FindExInfoBasic, &found,
                                          FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) return entries;
  do {
    entries.emplace_back(found.cFileName);
  } while (FindNextFileW(listing, &found));
  FindClose(listing);
  return entries;
}

// A reparse point is no plain file, and Windows has no owner to check. The
// entry is looked at, as itself in the target's folder, and removed through
// one handle.
void NewFile::remove_entry_if(
    const EntryName& entry,
    const std::function<bool(const LeftoverCandidate&)>& leftover) const noexcept {
  DWORD error = ERROR_SUCCESS;
  const OwnedHandle file =
      opened_in(platform_->dir_handle, entry, DELETE | FILE_READ_ATTRIBUTES, &error);
  if (!file.valid()) return;
  FILE_BASIC_INFO info;
  if (GetFileInformationByHandleEx(file.get(), FileBasicInfo, &info, sizeof info) &&
      leftover(
          {(info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0,
           true, FileTime(info.LastWriteTime.QuadPart)})) {
    set_deletion(file.get(), Mark::kPlain, true);
  }
}

}  // namespace quilmb::system
