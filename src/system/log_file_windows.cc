// The log on Windows: the entry opened as itself (a link's own, which the log
// never follows), known to be a file on the disk before a byte is written.
#include <windows.h>

#include "system/dos_names.h"
#include "system/dos_names_windows.h"
#include "system/log_file.h"
#include "system/os_error.h"

namespace quilmb::system {

namespace {

struct OwnedHandle {
  HANDLE handle;
  ~OwnedHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The run's own files may not be the log; one that cannot be looked at is
// no file the run read or wrote. Each is opened as itself, never through a
// link, so that a name swapped for a link since the run cannot make this
// look reach a pipe, a device or a share's host; a run's file that is a
// link is so never taken for the log, wherever it leads.
void refuse_run_files(const BY_HANDLE_FILE_INFORMATION& log,
                      std::span<const std::string> run_files) {
  for (const std::string& name : run_files) {
    bool same = false;
    try {
      check_dos_name(name);
      const OwnedHandle file{CreateFileW(wide_name(name).c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
      BY_HANDLE_FILE_INFORMATION info{};
      same = file.handle != INVALID_HANDLE_VALUE &&
             GetFileInformationByHandle(file.handle, &info) && same_file(info, log);
    } catch (const rt::RunError&) {
    }
    if (same) fail_with_reason(rt::kPathFileAccessError, "the same file as " + name);
  }
}

}  // namespace

void append_to_log(const RunWalks&, std::string_view log_name,
                   std::span<const std::string> run_files, std::string_view line) {
  opening(log_name, [&] {
    check_dos_name(log_name);
    const OwnedHandle log{CreateFileW(wide_name(log_name).c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    if (log.handle == INVALID_HANDLE_VALUE) throw file_error(GetLastError(), log_name);
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(log.handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(log.handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      fail_with_reason(rt::kPathFileAccessError, kNotARegularFile);
    }
    refuse_run_files(info, run_files);
    while (!line.empty()) {
      DWORD written = 0;
      if (!WriteFile(log.handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
        fail_for_last_error();
      }
      if (written == 0) fail_with_reason(rt::kDiskFull, "the disk is full");
      line.remove_prefix(written);
    }
  });
}

}  // namespace quilmb::system
