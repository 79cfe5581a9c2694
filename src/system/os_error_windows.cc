// The table from Windows error codes to the run's error numbers, and the
// system's words for them.
#include "system/os_error_windows.h"

#include <string_view>

#include "system/os_error.h"

namespace quilmb::system {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

}  // namespace

int error_for_windows_code(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return rt::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY: return rt::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return rt::kTooManyFiles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return rt::kOutOfStringSpace;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NET_NAME:
    case ERROR_DEVICE_NOT_CONNECTED: return rt::kDeviceUnavailable;
    // Permission denied is a write-protected medium or a file held by
    // another program (a lock or sharing refusal), as on DOS.
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED:
    case ERROR_DRIVE_LOCKED:
    case ERROR_BUSY:
    case ERROR_USER_MAPPED_FILE: return rt::kPermissionDenied;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE: return rt::kDiskNotReady;
    case ERROR_NOT_DOS_DISK:
    case ERROR_WRONG_DISK:
    case ERROR_UNRECOGNIZED_MEDIA: return rt::kDiskMediaError;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_IO_DEVICE:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETNAME_DELETED: return rt::kDeviceIoError;
    case ERROR_GEN_FAILURE: return rt::kDeviceFault;
    case ERROR_SEM_TIMEOUT:
    case ERROR_TIMEOUT: return rt::kDeviceTimeout;
    case ERROR_OUT_OF_PAPER: return rt::kOutOfPaper;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE: return rt::kDiskFull;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_NO_UNICODE_TRANSLATION: return rt::kBadFileName;
    default: return rt::kPathFileAccessError;  // ERROR_ACCESS_DENIED and the rest
  }
}

rt::RunError windows_error(DWORD code) {
  rt::RunError error(error_for_windows_code(code));
  char* words = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&words), 0, nullptr);
  if (length > 0) {
    std::string_view reason(words, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
      reason.remove_suffix(1);
    }
    error.because(reason);
  }
  LocalFree(words);
  // Permission denied is a busy file but for this.
  if (code == ERROR_WRITE_PROTECT) error.explained_as(rt::Explanation::kReadOnlyFileSystem);
  return error;
}

void fail_for_last_error() { throw windows_error(GetLastError()); }

}  // namespace quilmb::system
