// Bulletins replaced on Windows through the wide calls: a new file beside the
// target, flushed, then moved over it with write-through.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "dos/dos_name_rules.h"
#include "system/dos_names.h"
#include "system/dos_names_windows.h"
#include "system/os_error.h"
#include "system/os_error_windows.h"
#include "system/replacement.h"

namespace quilmb::system {

namespace {

// The largest single write; the call takes a 32-bit count.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;
// The attributes a new bulletin takes from the old one; none: FILE_ATTRIBUTE_NORMAL.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr unsigned kMostNameTries = 100;

// ---- The replacements under way, for removal from the console's event thread

struct PendingReplacement {
  std::wstring path;
  std::atomic<bool> armed = false;
  std::uint64_t ticket = 0;
};

PendingReplacement pending[2];
std::uint64_t last_ticket = 0;

std::uint64_t arm_pending(const std::wstring& path) {
  for (PendingReplacement& slot : pending) {
    if (slot.armed) continue;
    slot.path = path;
    slot.ticket = ++last_ticket;
    slot.armed = true;
    return slot.ticket;
  }
  return 0;
}

void disarm_pending(std::uint64_t ticket) {
  for (PendingReplacement& slot : pending) {
    if (ticket != 0 && slot.armed && slot.ticket == ticket) slot.armed = false;
  }
}

// ---- The target

// Why a bulletin could not be moved over: the system may report a target held
// open without delete sharing as access denied, so a test opening for
// deletion tells a sharing violation (Permission denied) from a refusal.
DWORD move_refusal(DWORD code, const std::wstring& target) {
  if (code != ERROR_ACCESS_DENIED) return code;
  const HANDLE probe =
      CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(probe);
  return code;
}

std::string directory_of(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/");
  if (at != std::string::npos) return path.substr(0, at + 1);
  return dos::has_drive_letter(path) ? path.substr(0, 2) : std::string();
}

// The target as create finds it, refused as create refuses it.
struct Target {
  std::string path;
  bool exists = false;
  DWORD attributes = 0;
};

Target replaceable_target(std::string_view dos_name) {
  check_dos_name(dos_name);
  Target target{std::string(dos_name)};
  if (dos::is_separator(target.path.back())) {
    fail_with_reason(rt::kPathFileAccessError, kIsADirectory);
  }
  target.attributes = GetFileAttributesW(wide_name(target.path).c_str());
  target.exists = target.attributes != INVALID_FILE_ATTRIBUTES;
  if (!target.exists && GetLastError() != ERROR_FILE_NOT_FOUND) {
    throw file_error(GetLastError(), target.path);
  }
  if (!target.exists) return target;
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

}  // namespace

// ---- The directories to flush

// MOVEFILE_WRITE_THROUGH has put each new entry on the disk before the move
// returned, so the directories need no flush of their own.
struct DirectoryFlush::Platform {};

DirectoryFlush::DirectoryFlush() : platform_(make_platform_part<Platform>()) {}

void DirectoryFlush::flush() noexcept {}

// ---- Replacement

// A new file beside the target under a name of its own, hidden while it is
// written, and open to deletion so that a console event can remove it while
// it is open.
struct Replacement::Platform {
  Platform(const Target& target, std::string_view dos_name);
  ~Platform() { abandon(); }

  void abandon() noexcept {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE));
    if (!new_path.empty()) DeleteFileW(new_path.c_str());
    new_path.clear();
    disarm_pending(std::exchange(pending_ticket, 0));
  }

  // Fails with Windows error code code.
  [[noreturn]] void abandon_and_fail(DWORD code, rt::Operation operation) {
    abandon();
    throw windows_error(code).at_operation(operation).about_file(name);
  }

  std::string target_path;
  std::string name;  // as the run built it
  DWORD attributes;  // the old bulletin's that the new one takes
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring new_path;  // empty once put in place or abandoned
  std::uint64_t pending_ticket = 0;
};

Replacement::Platform::Platform(const Target& target, std::string_view dos_name)
    : target_path(target.path),
      name(dos_name),
      attributes(target.exists ? target.attributes & kKeptAttributes : 0) {
  const std::string dir = directory_of(target.path);
  const std::string base = target.path.substr(dir.size());
  const DWORD process = GetCurrentProcessId();
  for (unsigned attempt = 0;; ++attempt) {
    const std::string path =
        dir + "." + base + "." + std::to_string(process) + "-" + std::to_string(attempt);
    new_path = wide_name(path);
    handle = CreateFileW(new_path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) break;
    if (GetLastError() != ERROR_FILE_EXISTS || attempt == kMostNameTries) {
      new_path.clear();
      fail_for_last_error();
    }
  }
  pending_ticket = arm_pending(new_path);
}

Replacement Replacement::create(std::string_view dos_name) {
  return opening(dos_name, [&] {
    const Target target = replaceable_target(dos_name);
    return rt::knowing_file_exists(target.exists, [&] {
      return Replacement(make_platform_part<Platform>(target, dos_name));
    });
  });
}

ReplacementTarget Replacement::probe(std::string_view dos_name) {
  return opening(dos_name, [&] {
    const Target target = replaceable_target(dos_name);
    return ReplacementTarget{target.path, target.exists};
  });
}

void Replacement::write(std::string_view bytes) {
  Platform& file = platform(rt::Operation::kWrite);
  if (file.handle == INVALID_HANDLE_VALUE) rt::fail(rt::kIllegalFunctionCall, rt::Operation::kWrite);
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(std::min(bytes.size(), kLargestCall));
    if (!WriteFile(file.handle, bytes.data(), count, &written, nullptr)) {
      file.abandon_and_fail(GetLastError(), rt::Operation::kWrite);
    }
    if (written == 0) file.abandon_and_fail(ERROR_DISK_FULL, rt::Operation::kWrite);
    bytes.remove_prefix(written);
  }
}

// FlushFileBuffers does it all: there is no call that starts writing out
// without waiting.
void Replacement::start_flush() noexcept {}

void Replacement::flush() {
  Platform& file = platform(rt::Operation::kFlush);
  if (file.handle == INVALID_HANDLE_VALUE) rt::fail(rt::kIllegalFunctionCall, rt::Operation::kFlush);
  // The old bulletin's attributes, and no longer hidden, before the flush
  // so that they reach the disk with the bytes.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = file.attributes != 0 ? file.attributes : FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(file.handle, FileBasicInfo, &basic, sizeof basic)) {
    file.abandon_and_fail(GetLastError(), rt::Operation::kReplace);
  }
  if (!FlushFileBuffers(file.handle)) file.abandon_and_fail(GetLastError(), rt::Operation::kFlush);
  if (!CloseHandle(std::exchange(file.handle, INVALID_HANDLE_VALUE))) {
    file.abandon_and_fail(GetLastError(), rt::Operation::kFlush);
  }
}

// A bulletin the board holds open without delete sharing cannot be
// replaced: Permission denied, as a busy file was on DOS.
void Replacement::put_in_place(DirectoryFlush&) {
  Platform& file = platform(rt::Operation::kReplace);
  if (file.handle != INVALID_HANDLE_VALUE || file.new_path.empty()) {
    rt::fail(rt::kIllegalFunctionCall, rt::Operation::kReplace);
  }
  const std::wstring target = wide_name(file.target_path);
  if (!MoveFileExW(file.new_path.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    file.abandon_and_fail(move_refusal(GetLastError(), target), rt::Operation::kReplace);
  }
  file.new_path.clear();
  disarm_pending(std::exchange(file.pending_ticket, 0));
}

void remove_pending_replacements() noexcept {
  for (PendingReplacement& slot : pending) {
    if (slot.armed.exchange(false)) DeleteFileW(slot.path.c_str());
  }
}

}  // namespace quilmb::system
