#include "system/safe_walk_windows.h"

#include <windows.h>
#include <winternl.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_name_rules.h"
#include "system/board_writers_windows.h"
#include "system/dos_names.h"
#include "system/dos_names_windows.h"
#include "system/os_error.h"
#include "system/os_error_windows.h"

namespace quilmb::system {

namespace {

constexpr int kMostLinkHops = 40;
constexpr DWORD kAnySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A step looked at: its attributes, by a handle for nothing else.
constexpr ACCESS_MASK kLookAccess = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kAsItselfOptions = FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT;

constexpr std::string_view kElsewhere = "a link that leads to a device, a pipe or a share";
constexpr std::string_view kOtherOwnersLink = "a link of another owner";
constexpr std::string_view kJunctionOut = "a junction out of the board";

[[noreturn]] void refuse_link(std::string_view reason) {
  rt::fail(rt::kPathFileAccessError, reason, rt::Explanation::kUnsafeStep);
}

// NtCreateFile relative to root (none: an absolute NT name).
OwnedHandle nt_open(HANDLE root, std::wstring_view name, ACCESS_MASK access, ULONG sharing,
                    ULONG disposition, ULONG options, ULONG attributes, DWORD* error) {
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.data());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
  IO_STATUS_BLOCK status_block{};
  HANDLE handle = INVALID_HANDLE_VALUE;
  const NTSTATUS status = NtCreateFile(&handle, access, &object, &status_block, nullptr, attributes,
                                       sharing, disposition, options, nullptr, 0);
  if (status < 0) {
    *error = RtlNtStatusToDosError(status);
    return OwnedHandle();
  }
  *error = ERROR_SUCCESS;
  return OwnedHandle(handle);
}

bool is_on_disk(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

std::wstring full_path(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) fail_for_last_error();
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) fail_for_last_error();
  full.resize(length);
  return full;
}

bool is_wide_separator(wchar_t unit) { return unit == L'\\' || unit == L'/'; }

// The UTF-16 units as the name rules see them: ASCII as it is, the rest as a
// byte above 127, at the same places.
std::string as_rule_bytes(std::wstring_view text) {
  std::string bytes;
  for (const wchar_t unit : text) bytes.push_back(unit < 0x80 ? static_cast<char>(unit) : '\x80');
  return bytes;
}

// A whole path cut into its root (C:\ or \\HOST\SHARE\) and its steps.
struct SplitPath {
  std::wstring root;
  std::vector<std::wstring> steps;
};

SplitPath split(const std::wstring& path) {
  SplitPath split;
  std::size_t at = 0;
  if (path.size() >= 2 && path[1] == L':') {
    split.root = path.substr(0, 2) + L"\\";
    at = 2;
  } else if (path.size() >= 2 && is_wide_separator(path[0]) && is_wide_separator(path[1])) {
    // The host and the share are the root's.
    at = 2;
    for (int part = 0; part < 2; ++part) {
      while (at < path.size() && !is_wide_separator(path[at])) ++at;
      if (part == 0 && at < path.size()) ++at;
    }
    split.root = path.substr(0, at) + L"\\";
    split.root[0] = split.root[1] = L'\\';
  } else {
    fail_with_reason(rt::kPathNotFound, "no drive and no share");
  }
  while (at < path.size()) {
    while (at < path.size() && is_wide_separator(path[at])) ++at;
    const std::size_t end = path.find_first_of(L"\\/", at);
    const std::wstring step = path.substr(at, end == std::wstring::npos ? end : end - at);
    if (!step.empty()) split.steps.push_back(step);
    at = end == std::wstring::npos ? path.size() : end;
  }
  return split;
}

// The root of a drive or a share, by the system's name for it.
OwnedHandle opened_root(const std::wstring& root, std::string_view dos_name) {
  std::wstring nt_name = L"\\??\\";
  nt_name += root[1] == L':' ? root : L"UNC\\" + root.substr(2);
  DWORD error = ERROR_SUCCESS;
  OwnedHandle handle = nt_open(nullptr, nt_name, kLookAccess, kAnySharing, FILE_OPEN,
                               FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, 0, &error);
  if (!handle.valid()) {
    throw file_error(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error, dos_name);
  }
  if (!is_on_disk(handle.get())) fail_with_reason(rt::kPathFileAccessError, kNotARegularFile);
  return handle;
}

// Whether the link's owner, read through its own handle, is one the run
// trusts; not where the system shows none or refuses to.
bool owner_trusted(const OwnedHandle& link) {
  DWORD error = ERROR_SUCCESS;
  const OwnedHandle control = reopened(link, READ_CONTROL, kAnySharing, kAsItselfOptions, &error);
  return control.valid() && is_trusted_owner(control.get());
}

// A symbolic link's or junction's target as its reparse data keeps it.
struct LinkData {
  bool junction = false;
  bool relative = false;
  std::wstring target;
};

LinkData link_data(HANDLE link) {
  // The layout of the system's reparse data of a link.
  struct Head {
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
      got < sizeof(Head)) {
    fail_for_last_error();
  }
  Head head;
  std::memcpy(&head, buffer.data(), sizeof head);
  LinkData data;
  data.junction = head.tag == IO_REPARSE_TAG_MOUNT_POINT;
  if (!data.junction && head.tag != IO_REPARSE_TAG_SYMLINK) {
    refuse_link(kElsewhere);
  }
  // A symbolic link's flags stand before its path buffer, a junction's do not.
  std::size_t paths = sizeof head;
  if (!data.junction) {
    DWORD flags = 0;
    std::memcpy(&flags, buffer.data() + paths, sizeof flags);
    paths += sizeof flags;
    constexpr DWORD kRelative = 1;  // the system's SYMLINK_FLAG_RELATIVE
    data.relative = (flags & kRelative) != 0;
  }
  if (paths + head.name_offset + head.name_length > got) {
    refuse_link(kElsewhere);
  }
  data.target.resize(head.name_length / sizeof(wchar_t));
  std::memcpy(data.target.data(), buffer.data() + paths + head.name_offset, head.name_length);
  return data;
}

// Whether path is folder or below it, by the system's comparison of names.
bool is_within(const std::wstring& path, std::wstring folder) {
  while (!folder.empty() && is_wide_separator(folder.back())) folder.pop_back();
  if (path.size() < folder.size()) return false;
  if (CompareStringOrdinal(path.data(), static_cast<int>(folder.size()), folder.data(),
                           static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  return path.size() == folder.size() || is_wide_separator(path[folder.size()]);
}

// Whether path is within the board's folder, the current one: by the path
// it was entered by, or by the one the system finds for it (through any
// link on that path), as a junction's target may name either.
bool is_within_board(const std::wstring& path) {
  std::wstring entered(32768, L'\0');
  DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(entered.size()), entered.data());
  if (length == 0 || length >= entered.size()) fail_for_last_error();
  entered.resize(length);
  if (is_within(path, entered)) return true;
  const OwnedHandle folder(CreateFileW(L".", FILE_READ_ATTRIBUTES, kAnySharing, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  std::wstring found(32768, L'\0');
  length = folder.valid() ? GetFinalPathNameByHandleW(folder.get(), found.data(),
                                                      static_cast<DWORD>(found.size()), 0)
                          : 0;
  if (length == 0 || length >= found.size()) return false;
  found.resize(length);
  // \\?\C:\... and \\?\UNC\HOST\..., as a path of a drive or a share.
  if (found.starts_with(L"\\\\?\\UNC\\")) {
    found = L"\\\\" + found.substr(8);
  } else if (found.starts_with(L"\\\\?\\")) {
    found = found.substr(4);
  }
  return is_within(path, found);
}

// The whole path the link at link_dir (its folder's path, ending in a
// separator) leads to, where it may be followed.
std::wstring followed_link(const OwnedHandle& link, const std::wstring& link_dir,
                           const std::wstring& root) {
  if (!owner_trusted(link)) refuse_link(kOtherOwnersLink);
  const LinkData data = link_data(link.get());
  const std::string bytes = as_rule_bytes(data.target);
  const std::optional<dos::LinkLead> lead = dos::link_lead(bytes, data.relative);
  if (!lead) refuse_link(kElsewhere);
  const std::wstring rest =
      data.target.substr(static_cast<std::size_t>(lead->rest.data() - bytes.data()));
  std::wstring path;
  switch (lead->from) {
    case dos::LinkLead::From::kLinksDirectory: path = link_dir + rest; break;
    case dos::LinkLead::From::kLinksDrive:
      if (root.size() < 2 || root[1] != L':') refuse_link(kElsewhere);
      path = root.substr(0, 2) + rest;
      break;
    case dos::LinkLead::From::kDrive: path = rest; break;
    // A share's host would be sent the run's credentials.
    case dos::LinkLead::From::kHost: refuse_link(kElsewhere);
  }
  path = full_path(path);
  try {
    dos::check_windows_name(as_rule_bytes(path));
  } catch (const rt::RunError&) {
    refuse_link(kElsewhere);
  }
  if (data.junction && !is_within_board(path)) {
    refuse_link(kJunctionOut);
  }
  return path;
}

std::wstring joined(const std::wstring& path, const std::vector<std::wstring>& steps,
                    std::size_t from) {
  std::wstring whole = path;
  for (std::size_t i = from; i < steps.size(); ++i) {
    if (whole.empty() || !is_wide_separator(whole.back())) whole += L'\\';
    whole += steps[i];
  }
  return whole;
}

}  // namespace

OwnedHandle reopened(const OwnedHandle& entry, ACCESS_MASK access, DWORD sharing, ULONG options,
                     DWORD* error) {
  return nt_open(entry.get(), L"", access | SYNCHRONIZE, sharing, FILE_OPEN,
                 options | FILE_SYNCHRONOUS_IO_NONALERT, 0, error);
}

OwnedHandle created_in(const OwnedHandle& dir, std::wstring_view name, ACCESS_MASK access,
                       DWORD sharing, DWORD attributes, ULONG options, DWORD* error) {
  OwnedHandle file = nt_open(
      dir.get(), name, access | SYNCHRONIZE, sharing, FILE_CREATE,
      options | FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT,
      attributes, error);
  if (*error == ERROR_ALREADY_EXISTS) *error = ERROR_FILE_EXISTS;
  return file;
}

OwnedHandle opened_in(const OwnedHandle& dir, std::wstring_view name, ACCESS_MASK access,
                      DWORD* error) {
  return nt_open(dir.get(), name, access | SYNCHRONIZE, kAnySharing, FILE_OPEN, kAsItselfOptions, 0,
                 error);
}

bool is_plain_file(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  return is_on_disk(handle) &&
         GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) &&
         (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         !((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           IsReparseTagNameSurrogate(info.ReparseTag));
}

bool identity_of(HANDLE handle, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

WalkEnd walk_to_entry(std::string_view dos_name, LastStep last) {
  check_dos_name(dos_name);
  std::wstring path = full_path(wide_name(dos_name));
  for (int hops = 0;; ++hops) {
    const SplitPath parts = split(path);
    if (parts.steps.empty()) fail_with_reason(rt::kPathFileAccessError, kIsADirectory);
    WalkEnd end;
    end.dir = opened_root(parts.root, dos_name);
    end.dir_path = parts.root;
    std::optional<std::wstring> link_leads;
    for (std::size_t i = 0; i < parts.steps.size(); ++i) {
      const bool is_last = i + 1 == parts.steps.size();
      DWORD error = ERROR_SUCCESS;
      OwnedHandle step = opened_in(end.dir, parts.steps[i], FILE_READ_ATTRIBUTES, &error);
      if (!step.valid()) {
        if (is_last && error == ERROR_FILE_NOT_FOUND) {
          end.name = parts.steps[i];
          return end;
        }
        throw file_error(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error, dos_name);
      }
      // A device, a pipe or a Unix FIFO is only ever looked at, never read.
      if (!is_on_disk(step.get())) fail_with_reason(rt::kPathFileAccessError, kNotARegularFile);
      FILE_ATTRIBUTE_TAG_INFO info{};
      if (!GetFileInformationByHandleEx(step.get(), FileAttributeTagInfo, &info, sizeof info)) {
        fail_for_last_error();
      }
      const bool is_link = (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                           IsReparseTagNameSurrogate(info.ReparseTag);
      if (is_link && !(is_last && last == LastStep::kAsItself)) {
        link_leads = joined(followed_link(step, end.dir_path, parts.root), parts.steps, i + 1);
        break;
      }
      if (is_last) {
        end.name = parts.steps[i];
        end.entry = std::move(step);
        end.attributes = info.FileAttributes;
        return end;
      }
      if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw file_error(ERROR_PATH_NOT_FOUND, dos_name);
      }
      end.dir = std::move(step);
      end.dir_path += parts.steps[i] + L"\\";
    }
    if (hops == kMostLinkHops) fail_with_reason(rt::kPathNotFound, "too many links");
    path = std::move(*link_leads);
  }
}

}  // namespace quilmb::system
