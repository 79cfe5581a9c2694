// Files on Windows through the wide calls: the user file read with sharing
// for the board's readers and writers, and bulletins replaced whole by a new
// file beside the target, flushed, then moved over it with write-through.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "dos/dos_name_rules.h"
#include "system/files.h"
#include "system/replacement_platform.h"
#include "system/windows_system.h"

namespace quilmb::system {

namespace {

// The largest single read or write; the calls take a 32-bit count.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;
// The attributes a new bulletin takes from the old one; none: FILE_ATTRIBUTE_NORMAL.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

HANDLE as_handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Runs body as the opening of the file named dos_name: a failure is the
// opening's, and names the file.
template <typename Body>
auto opening(std::string_view dos_name, Body&& body) {
  return rt::about_file(dos_name, [&] { return rt::at_operation(rt::Operation::kOpen, 0, body); });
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

}  // namespace

// ---- ReadFile

ReadFile ReadFile::open(std::string_view dos_name) {
  return opening(dos_name, [&] {
    check_dos_name(dos_name);
    const std::wstring path = wide_name(host_path(dos_name));
    // A directory cannot be opened without backup semantics: Access denied.
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail_for_last_error();
    ReadFile file(reinterpret_cast<FileHandle>(handle), std::string(dos_name));
    if (GetFileType(handle) != FILE_TYPE_DISK) rt::fail(rt::kPathFileAccessError);
    return file;
  });
}

ReadFile::ReadFile(ReadFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoFile)), name_(std::move(other.name_)) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoFile) CloseHandle(as_handle(handle_));
    handle_ = std::exchange(other.handle_, kNoFile);
    name_ = std::move(other.name_);
  }
  return *this;
}

ReadFile::~ReadFile() {
  if (handle_ != kNoFile) CloseHandle(as_handle(handle_));
}

std::uint64_t ReadFile::length() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(as_handle(handle_), &size))
    rt::about_file(name_, [] { fail_for_last_error(); });
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t ReadFile::read(char* buffer, std::size_t size) {
  return rt::about_file(name_,
                        [&] { return read_fully(as_handle(handle_), buffer, size, nullptr); });
}

// A read at an offset moves a handle's file position too; the sequential
// reads, which never run beside the scan's, must not see it. The scan's
// threads read at their offsets through the one handle, which the system
// takes one read at a time.
std::size_t ReadFile::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
  return rt::about_file(name_, [&] {
    const HANDLE handle = as_handle(handle_);
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) fail_for_last_error();
    const std::size_t got = read_fully(handle, buffer, size, &offset);
    if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN)) fail_for_last_error();
    return got;
  });
}

void ReadFile::close() {
  if (handle_ == kNoFile) return;
  if (!CloseHandle(as_handle(std::exchange(handle_, kNoFile)))) {
    rt::about_file(name_, [] { fail_for_last_error(); });
  }
}

// ---- Replacement

namespace {


// The target as create finds it, refused as create refuses it.
struct Target {
  std::string path;
  bool exists = false;
  DWORD attributes = 0;
};

Target replaceable_target(std::string_view dos_name) {
  check_dos_name(dos_name);
  Target target{host_path(dos_name)};
  if (dos::is_separator(target.path.back()))
    rt::fail(rt::kPathFileAccessError);  // names a directory
  target.attributes = GetFileAttributesW(wide_name(target.path).c_str());
  target.exists = target.attributes != INVALID_FILE_ATTRIBUTES;
  if (!target.exists && GetLastError() != ERROR_FILE_NOT_FOUND) fail_for_last_error();
  // A directory, or a bulletin with the read-only attribute, is left alone.
  if (target.exists &&
      (target.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    rt::fail(rt::kPathFileAccessError);
  }
  return target;
}

// The replacement on Windows: a new file beside the target under a name of
// its own, hidden while it is written, and open to deletion so that a console
// event can remove it while it is open.
class WindowsReplacement final : public Replacement::Platform {
 public:
  WindowsReplacement(const Target& target, std::string_view name)
      : target_path_(target.path),
        name_(name),
        attributes_(target.exists ? target.attributes & kKeptAttributes : 0) {
    const std::string dir = directory_of(target.path);
    const std::string base = target.path.substr(dir.size());
    const DWORD process = GetCurrentProcessId();
    for (unsigned attempt = 0;; ++attempt) {
      const std::string path = dir + "." + base + "." + std::to_string(process) + "-" +
                               std::to_string(attempt);
      new_path_ = wide_name(path);
      handle_ = CreateFileW(new_path_.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
      if (handle_ != INVALID_HANDLE_VALUE) break;
      if (GetLastError() != ERROR_FILE_EXISTS || attempt == 100) {
        new_path_.clear();
        fail_for_last_error();
      }
    }
    pending_ticket_ = arm_pending(new_path_);
  }
  ~WindowsReplacement() override { abandon(); }

  void write(std::string_view bytes) override {
    if (handle_ == INVALID_HANDLE_VALUE) rt::fail(rt::kIllegalFunctionCall, rt::Operation::kWrite);
    while (!bytes.empty()) {
      DWORD written = 0;
      const DWORD count = static_cast<DWORD>(std::min(bytes.size(), kLargestCall));
      if (!WriteFile(handle_, bytes.data(), count, &written, nullptr)) {
        abandon_and_fail(GetLastError(), rt::Operation::kWrite);
      }
      if (written == 0) abandon_and_fail(ERROR_DISK_FULL, rt::Operation::kWrite);
      bytes.remove_prefix(written);
    }
  }

  // FlushFileBuffers does it all: there is no call that starts writing out
  // without waiting.
  void start_flush() noexcept override {}

  void flush() override {
    if (handle_ == INVALID_HANDLE_VALUE) rt::fail(rt::kIllegalFunctionCall, rt::Operation::kFlush);
    // The old bulletin's attributes, and no longer hidden, before the flush
    // so that they reach the disk with the bytes.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes_ != 0 ? attributes_ : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handle_, FileBasicInfo, &basic, sizeof basic)) {
      abandon_and_fail(GetLastError(), rt::Operation::kReplace);
    }
    if (!FlushFileBuffers(handle_)) {
      abandon_and_fail(GetLastError(), rt::Operation::kFlush);
    }
    if (!CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE))) {
      abandon_and_fail(GetLastError(), rt::Operation::kFlush);
    }
  }

  // A bulletin the board holds open without delete sharing cannot be
  // replaced: Permission denied, as a busy file was on DOS.
  void put_in_place(DirectoryFlush&) override {
    if (handle_ != INVALID_HANDLE_VALUE || new_path_.empty()) {
      rt::fail(rt::kIllegalFunctionCall, rt::Operation::kReplace);
    }
    const std::wstring target = wide_name(target_path_);
    if (!MoveFileExW(new_path_.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      abandon_and_fail(move_refusal(GetLastError(), target), rt::Operation::kReplace);
    }
    new_path_.clear();
    disarm_pending(std::exchange(pending_ticket_, 0));
  }

 private:
  void abandon() noexcept {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    if (!new_path_.empty()) DeleteFileW(new_path_.c_str());
    new_path_.clear();
    disarm_pending(std::exchange(pending_ticket_, 0));
  }

  // Fails with Windows error code code.
  [[noreturn]] void abandon_and_fail(DWORD code, rt::Operation operation) {
    abandon();
    try {
      fail_for_windows_code(code);
    } catch (rt::RunError& error) {
      error.at_operation(operation).about_file(name_);
      throw;
    }
  }

  std::string target_path_;
  std::string name_;  // as the run built it
  DWORD attributes_;  // the old bulletin's that the new one takes
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::wstring new_path_;  // empty once put in place or abandoned
  std::uint64_t pending_ticket_ = 0;
};

}  // namespace

Replacement Replacement::create(std::string_view dos_name) {
  return opening(dos_name, [&] {
    return Replacement(
        std::make_unique<WindowsReplacement>(replaceable_target(dos_name), dos_name));
  });
}

ReplacementTarget Replacement::probe(std::string_view dos_name) {
  return opening(dos_name, [&] {
    const Target target = replaceable_target(dos_name);
    return ReplacementTarget{target.path, target.exists};
  });
}

// ---- DirectoryFlush

// MOVEFILE_WRITE_THROUGH has put each new entry on the disk before the move
// returned, so the directories need no flush of their own.
struct DirectoryFlush::Directories {};

DirectoryFlush::DirectoryFlush() : directories_(std::make_unique<Directories>()) {}

DirectoryFlush::~DirectoryFlush() = default;

void DirectoryFlush::flush() noexcept {}

void remove_pending_replacements() noexcept {
  for (PendingReplacement& slot : pending) {
    if (slot.armed.exchange(false)) DeleteFileW(slot.path.c_str());
  }
}

}  // namespace quilmb::system
