// DOS names on Windows: the name rules, Windows' own rules for names that
// are no files, and then the system's own drive letters, separators and
// case-insensitive names.
#include "system/dos_names_windows.h"

#include <windows.h>

#include <string>

#include "dos/dos_name_rules.h"
#include "rt/error.h"
#include "system/dos_names.h"
#include "system/os_error_windows.h"

namespace quilmb::system {

namespace {

constexpr UINT kCodePage437 = 437;

}  // namespace

void check_dos_name(std::string_view name) {
  dos::check_name_bytes(name);
  dos::check_windows_name(name);
  if (!dos::has_drive_letter(name)) return;
  const wchar_t root[] = {static_cast<wchar_t>(name[0]), L':', L'\\', 0};
  if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) {
    rt::fail(dos::missing_drive_error(name), rt::Explanation::kDriveMissing,
             {{"letter", dos::drive_letter(name)}});
  }
}

std::wstring wide_name(std::string_view name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  const int length =
      MultiByteToWideChar(kCodePage437, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
  if (length <= 0) rt::fail(rt::kBadFileName);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(kCodePage437, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(), length);
  return wide;
}

rt::RunError file_error(DWORD code, std::string_view dos_name) {
  rt::RunError error = windows_error(code);
  if (code != ERROR_PATH_NOT_FOUND) return error;
  // The first directory on the way that is missing, or a file; nothing
  // below it exists.
  for (std::size_t end = dos_name.find_first_of("\\/", 1); end != std::string_view::npos;
       end = dos_name.find_first_of("\\/", end + 1)) {
    const std::string directory(dos_name.substr(0, end));
    if (directory.size() == 2 && dos::has_drive_letter(directory)) continue;
    const DWORD attributes = GetFileAttributesW(wide_name(directory).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return error.explained_as(rt::Explanation::kDirectoryMissing, {{"dir", directory}})
          .knowing_file_exists(false);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return error.explained_as(rt::Explanation::kNotADirectory, {{"dir", directory}})
          .knowing_file_exists(false);
    }
  }
  return error;
}

}  // namespace quilmb::system
