// DOS names on Windows: the name rules, Windows' own rules for names that
// are no files, and then the system's own drive letters, separators and
// case-insensitive names.
#include <windows.h>

#include <string>

#include "dos/dos_name_rules.h"
#include "rt/error.h"
#include "system/dos_names.h"
#include "system/dos_names_windows.h"

namespace quilmb::system {

namespace {

constexpr UINT kCodePage437 = 437;

}  // namespace

void check_dos_name(std::string_view name) {
  dos::check_name_bytes(name);
  dos::check_windows_name(name);
  if (!dos::has_drive_letter(name)) return;
  const wchar_t root[] = {static_cast<wchar_t>(name[0]), L':', L'\\', 0};
  if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) rt::fail(rt::kDeviceUnavailable);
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

}  // namespace quilmb::system
