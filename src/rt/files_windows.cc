// Files on Windows through the wide calls: the user file read with sharing
// for the board's readers and writers, and bulletins replaced whole by a new
// file beside the target, flushed, then moved over it with write-through.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <utility>

#include "rt/dos_name_rules.h"
#include "rt/files.h"
#include "rt/windows_system.h"

namespace quilmb::rt {

namespace {

// The largest single read or write; the calls take a 32-bit count.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;
// The attributes a new bulletin takes from the old one; none: FILE_ATTRIBUTE_NORMAL.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A descriptor of the C runtime for handle, so that the class keeps one int
// whatever the platform; closing it closes the handle.
int descriptor_for(HANDLE handle) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    fail(kTooManyFiles);
  }
  return fd;
}

std::size_t read_fully(HANDLE handle, char* buffer, std::size_t size, std::uint64_t* offset) {
  std::size_t done = 0;
  while (done < size) {
    const DWORD wanted = static_cast<DWORD>(std::min(size - done, kLargestCall));
    DWORD got = 0;
    OVERLAPPED at{};
    if (offset != nullptr) {
      const std::uint64_t position = *offset + done;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
    }
    if (!::ReadFile(handle, buffer + done, wanted, &got, offset != nullptr ? &at : nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      fail_for_last_error();
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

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

// Why a bulletin could not be moved over: the system may report a target held
// open without delete sharing as access denied, so a test opening for
// deletion tells a sharing violation (Permission denied) from a refusal.
int move_refusal(DWORD code, const std::wstring& target) {
  if (code != ERROR_ACCESS_DENIED) return error_for_windows_code(code);
  const HANDLE probe =
      CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return error_for_windows_code(GetLastError());
  CloseHandle(probe);
  return error_for_windows_code(code);
}

std::string directory_of(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/");
  if (at != std::string::npos) return path.substr(0, at + 1);
  return has_drive_letter(path) ? path.substr(0, 2) : std::string();
}

}  // namespace

// ---- ReadFile

ReadFile ReadFile::open(std::string_view dos_name) {
  return at_operation(Operation::kOpen, 0, [&] {
    check_dos_name(dos_name);
    const std::wstring path = wide_name(host_path(dos_name));
    // A directory cannot be opened without backup semantics: Access denied.
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail_for_last_error();
    return ReadFile(descriptor_for(handle));
  });
}

ReadFile::ReadFile(ReadFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) _close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ReadFile::~ReadFile() {
  if (fd_ >= 0) _close(fd_);
}

std::uint64_t ReadFile::length() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_of(fd_), &size)) fail_for_last_error();
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t ReadFile::read(char* buffer, std::size_t size) {
  return read_fully(handle_of(fd_), buffer, size, nullptr);
}

// A read at an offset moves a handle's file position too; the sequential
// reads must not see it.
std::size_t ReadFile::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
  const HANDLE handle = handle_of(fd_);
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) fail_for_last_error();
  const std::size_t got = read_fully(handle, buffer, size, &offset);
  if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN)) fail_for_last_error();
  return got;
}

void ReadFile::close() {
  if (fd_ < 0) return;
  if (_close(std::exchange(fd_, -1)) != 0) fail(kDeviceIoError);
}

// ---- Replacement

Replacement::Replacement(int fd, std::string new_path, std::string target_path)
    : fd_(fd),
      new_path_(std::move(new_path)),
      target_path_(std::move(target_path)),
      pending_ticket_(arm_pending(wide_name(new_path_))) {}

Replacement Replacement::create(std::string_view dos_name) {
  return at_operation(Operation::kOpen, 0, [&] {
    check_dos_name(dos_name);
    const std::string target = host_path(dos_name);
    const DWORD attributes = GetFileAttributesW(wide_name(target).c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) fail_for_last_error();
    // A directory, or a bulletin with the read-only attribute, is left alone.
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      fail(kPathFileAccessError);
    }
    if (is_separator(target.back())) fail(kPathFileAccessError);  // names a directory

    // A name of its own beside the target, hidden while it is written, and
    // open to deletion so that a console event can remove it while it is open.
    const std::string base = target.substr(directory_of(target).size());
    const DWORD process = GetCurrentProcessId();
    for (unsigned attempt = 0;; ++attempt) {
      const std::string new_path = directory_of(target) + "." + base + "." +
                                   std::to_string(process) + "-" + std::to_string(attempt);
      const HANDLE handle =
          CreateFileW(wide_name(new_path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS && attempt < 100) continue;
        fail_for_last_error();
      }
      Replacement replacement(descriptor_for(handle), new_path, target);
      replacement.target_exists_ = exists;
      replacement.mode_ = exists ? attributes & kKeptAttributes : 0;
      return replacement;
    }
  });
}

Replacement::Replacement(Replacement&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      new_path_(std::exchange(other.new_path_, {})),
      target_path_(std::move(other.target_path_)),
      target_exists_(other.target_exists_),
      mode_(other.mode_),
      pending_ticket_(std::exchange(other.pending_ticket_, 0)) {}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this != &other) {
    abandon();
    fd_ = std::exchange(other.fd_, -1);
    new_path_ = std::exchange(other.new_path_, {});
    target_path_ = std::move(other.target_path_);
    target_exists_ = other.target_exists_;
    mode_ = other.mode_;
    pending_ticket_ = std::exchange(other.pending_ticket_, 0);
  }
  return *this;
}

Replacement::~Replacement() { abandon(); }

void Replacement::abandon() noexcept {
  if (fd_ >= 0) _close(std::exchange(fd_, -1));
  if (!new_path_.empty()) {
    try {
      DeleteFileW(wide_name(new_path_).c_str());
    } catch (...) {
      // The name was turned into UTF-16 once already; it cannot fail now.
    }
  }
  new_path_.clear();
  disarm_pending(std::exchange(pending_ticket_, 0));
}

void Replacement::abandon_and_fail(int number, Operation operation) {
  abandon();
  fail(number, operation);
}

void Replacement::require_open(Operation operation) const {
  if (fd_ < 0) fail(kIllegalFunctionCall, operation);
}

void Replacement::write(std::string_view bytes) {
  require_open(Operation::kWrite);
  const HANDLE handle = handle_of(fd_);
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(std::min(bytes.size(), kLargestCall));
    if (!WriteFile(handle, bytes.data(), count, &written, nullptr)) {
      abandon_and_fail(error_for_windows_code(GetLastError()), Operation::kWrite);
    }
    if (written == 0) abandon_and_fail(kDiskFull, Operation::kWrite);
    bytes.remove_prefix(written);
  }
}

// FlushFileBuffers does it all: there is no call that starts writing out
// without waiting.
void Replacement::start_flush() noexcept {}

void Replacement::flush() {
  require_open(Operation::kFlush);
  const HANDLE handle = handle_of(fd_);
  // The old bulletin's attributes, and no longer hidden, before the flush so
  // that they reach the disk with the bytes.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = mode_ != 0 ? mode_ : FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) {
    abandon_and_fail(error_for_windows_code(GetLastError()), Operation::kReplace);
  }
  if (!FlushFileBuffers(handle)) {
    abandon_and_fail(error_for_windows_code(GetLastError()), Operation::kFlush);
  }
  if (_close(std::exchange(fd_, -1)) != 0) abandon_and_fail(kDeviceIoError, Operation::kFlush);
}

// A bulletin the board holds open without delete sharing cannot be replaced:
// Permission denied, as a busy file was on DOS.
void Replacement::put_in_place(DirectoryFlush& directories) {
  if (fd_ >= 0 || new_path_.empty()) fail(kIllegalFunctionCall, Operation::kReplace);
  const std::wstring target = wide_name(target_path_);
  if (!MoveFileExW(wide_name(new_path_).c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    abandon_and_fail(move_refusal(GetLastError(), target), Operation::kReplace);
  }
  new_path_.clear();
  disarm_pending(std::exchange(pending_ticket_, 0));
  directories.add(directory_of(target_path_));
}

// ---- DirectoryFlush

// MOVEFILE_WRITE_THROUGH has put each new entry on the disk before the move
// returned, so the directories need no flush of their own.
void DirectoryFlush::add(std::string) {}

void DirectoryFlush::flush() noexcept {}

void remove_pending_replacements() noexcept {
  for (PendingReplacement& slot : pending) {
    if (slot.armed.exchange(false)) DeleteFileW(slot.path.c_str());
  }
}

}  // namespace quilmb::rt
