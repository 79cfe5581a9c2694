// Files read on Windows through the wide calls, shared with the board's
// readers and writers, and known to be files before they are opened to be
// read.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "dos/dos_name_rules.h"
#include "system/dos_names.h"
#include "system/dos_names_windows.h"
#include "system/os_error.h"
#include "system/read_file.h"

namespace quilmb::system {

namespace {

// The largest single read; the call takes a 32-bit count.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

HANDLE as_handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

constexpr int kMostLinkHops = 40;
constexpr DWORD kAnySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle closed when it goes.
struct OwnedHandle {
  HANDLE handle;
  ~OwnedHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

[[noreturn]] void fail_not_a_file(std::string_view reason) {
  fail_with_reason(rt::kPathFileAccessError, reason);
}

std::wstring full_path(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) fail_for_last_error();
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) fail_for_last_error();
  full.resize(length);
  return full;
}

// The UTF-16 units as the name rules see them: ASCII as it is, the rest as a
// byte above 127, at the same places.
std::string as_rule_bytes(std::wstring_view text) {
  std::string bytes;
  for (const wchar_t unit : text) bytes.push_back(unit < 0x80 ? static_cast<char>(unit) : '\x80');
  return bytes;
}

// The path a symbolic link or junction leads to, from its reparse data;
// refused unless it leads to a file's name that the name rules let pass.
std::wstring link_target(HANDLE link, const std::wstring& link_path) {
  // The layout of the system's reparse data of a link.
  struct LinkData {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD name_offset;  // the substitute name, in bytes from the path buffer
    WORD name_length;
    WORD print_offset;
    WORD print_length;
  };
  std::string buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE, '\0');
  DWORD got = 0;
  if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                       static_cast<DWORD>(buffer.size()), &got, nullptr) ||
      got < sizeof(LinkData)) {
    fail_for_last_error();
  }
  LinkData head;
  std::memcpy(&head, buffer.data(), sizeof head);
  // A symbolic link's flags stand before its path buffer, a junction's do not.
  const bool symbolic = head.tag == IO_REPARSE_TAG_SYMLINK;
  std::size_t paths = sizeof head;
  DWORD flags = 0;
  if (symbolic) {
    std::memcpy(&flags, buffer.data() + paths, sizeof flags);
    paths += sizeof flags;
  }
  if (paths + head.name_offset + head.name_length > got) fail_not_a_file(kNotARegularFile);
  std::wstring target(head.name_length / sizeof(wchar_t), L'\0');
  std::memcpy(target.data(), buffer.data() + paths + head.name_offset, head.name_length);

  constexpr DWORD kRelative = 1;  // the system's SYMLINK_FLAG_RELATIVE
  const std::string bytes = as_rule_bytes(target);
  const std::optional<dos::LinkLead> lead = dos::link_lead(bytes, symbolic && (flags & kRelative));
  constexpr std::string_view kElsewhere = "a link that leads to a device or a pipe";
  if (!lead) fail_not_a_file(kElsewhere);
  const std::wstring rest =
      target.substr(static_cast<std::size_t>(lead->rest.data() - bytes.data()));
  std::wstring path;
  switch (lead->from) {
    case dos::LinkLead::From::kLinksDirectory:
      path = link_path.substr(0, link_path.find_last_of(L"\\/") + 1) + rest;
      break;
    case dos::LinkLead::From::kLinksDrive:
      if (!dos::has_drive_letter(as_rule_bytes(link_path))) fail_not_a_file(kElsewhere);
      path = link_path.substr(0, 2) + rest;
      break;
    case dos::LinkLead::From::kDrive: path = rest; break;
    case dos::LinkLead::From::kHost: path = L"\\\\" + rest; break;
  }
  path = full_path(path);
  try {
    dos::check_windows_name(as_rule_bytes(path));
  } catch (const rt::RunError&) {
    fail_not_a_file(kElsewhere);
  }
  return path;
}

// The regular file the path names, opened for reading. Each entry on the way
// is first opened as itself (a link's own, never its target) for its
// attributes alone, which reaches no pipe and no device; a link is followed
// by hand to where its data says, once that is a file's name; the file found
// is opened again for reading through that very handle.
HANDLE opened_for_reading(std::wstring path) {
  for (int hops = 0;; ++hops) {
    const OwnedHandle entry{
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kAnySharing, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (entry.handle == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (GetFileType(entry.handle) != FILE_TYPE_DISK) fail_not_a_file(kNotARegularFile);
    if (!GetFileInformationByHandleEx(entry.handle, FileAttributeTagInfo, &info, sizeof info)) {
      fail_for_last_error();
    }
    const bool is_link = (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                         IsReparseTagNameSurrogate(info.ReparseTag);
    if (!is_link) {
      if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) fail_not_a_file(kIsADirectory);
      const HANDLE file = ReOpenFile(entry.handle, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     FILE_FLAG_SEQUENTIAL_SCAN);
      if (file == INVALID_HANDLE_VALUE) fail_for_last_error();
      return file;
    }
    if (hops == kMostLinkHops) fail_with_reason(rt::kPathNotFound, "too many links");
    path = link_target(entry.handle, path);
  }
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

}  // namespace

struct FoundFile::Platform {
  std::string name;
};

FoundFile ReadFile::find(const RunWalks&, std::string_view dos_name) {
  return FoundFile(
      make_platform_part<FoundFile::Platform>(FoundFile::Platform{std::string(dos_name)}));
}

ReadFile ReadFile::open_found(const RunWalks& walks, FoundFile found, std::string_view) {
  return open(walks, found.platform().name);
}

ReadFile ReadFile::open(const RunWalks&, std::string_view dos_name) {
  return opening(dos_name, [&] {
    check_dos_name(dos_name);
    const HANDLE handle = opened_for_reading(full_path(wide_name(dos_name)));
    if (handle == INVALID_HANDLE_VALUE) throw file_error(GetLastError(), dos_name);
    return ReadFile(reinterpret_cast<FileHandle>(handle), std::string(dos_name),
                    std::string(dos_name));
  });
}

bool ReadFile::close_handle(FileHandle handle) noexcept {
  return CloseHandle(as_handle(handle)) != 0;
}

std::uint64_t ReadFile::length() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(as_handle(handle_), &size)) {
    rt::about_file(name_, [] { fail_for_last_error(); });
  }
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

}  // namespace quilmb::system
