// The log on Windows: reached by the walk (safe_walk_windows.h), its entry
// looked at as itself (a link's own, which the log never follows), known to
// be a file on the disk before a byte is written, and written through the
// handle it was known by; a new one created in the walk's folder.
#include <windows.h>
#include <winternl.h>

#include "system/dos_names_windows.h"
#include "system/log_file.h"
#include "system/os_error.h"
#include "system/safe_walk_windows.h"

namespace quilmb::system {

namespace {

constexpr ACCESS_MASK kLogAccess = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
constexpr DWORD kLogSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The run's own files may not be the log; one that cannot be looked at is
// no file the run read or wrote. Each is walked to as itself, never through
// a last link, so that a name swapped for a link since the run cannot make
// this look reach a pipe, a device or a share's host; a run's file that is
// a link is so never taken for the log, wherever it leads.
void refuse_run_files(HANDLE log, std::span<const std::string> run_files) {
  FileIdentity log_identity;
  if (!identity_of(log, &log_identity)) fail_for_last_error();
  for (const std::string& name : run_files) {
    bool same = false;
    try {
      const WalkEnd end = walk_to_entry(name, LastStep::kAsItself);
      FileIdentity identity;
      same =
          end.entry.valid() && identity_of(end.entry.get(), &identity) && identity == log_identity;
    } catch (const rt::RunError&) {
    }
    if (same) fail_with_reason(rt::kPathFileAccessError, "the same file as " + name);
  }
}

// The log at the walk's end, or none when a file took the free name first.
OwnedHandle opened_log(const WalkEnd& end, std::string_view log_name) {
  DWORD error = ERROR_SUCCESS;
  if (end.entry.valid()) {
    if ((end.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      fail_with_reason(rt::kPathFileAccessError, kIsADirectory);
    }
    if (!is_plain_file(end.entry.get())) {
      fail_with_reason(rt::kPathFileAccessError, kNotARegularFile);
    }
    OwnedHandle log = reopened(end.entry, kLogAccess, kLogSharing,
                               FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE, &error);
    if (!log.valid()) throw file_error(error, log_name);
    return log;
  }
  OwnedHandle log =
      created_in(end.dir, end.name, kLogAccess, kLogSharing, FILE_ATTRIBUTE_NORMAL, 0, &error);
  if (!log.valid() && error != ERROR_FILE_EXISTS) throw file_error(error, log_name);
  return log;
}

}  // namespace

void append_to_log(const RunWalks&, std::string_view log_name,
                   std::span<const std::string> run_files, std::string_view line) {
  opening(log_name, [&] {
    // A name taken between the walk and the creation is walked again, once.
    OwnedHandle log = opened_log(walk_to_entry(log_name, LastStep::kAsItself), log_name);
    if (!log.valid()) log = opened_log(walk_to_entry(log_name, LastStep::kAsItself), log_name);
    if (!log.valid()) throw file_error(ERROR_FILE_EXISTS, log_name);
    if (!is_plain_file(log.get())) fail_with_reason(rt::kPathFileAccessError, kNotARegularFile);
    refuse_run_files(log.get(), run_files);
    while (!line.empty()) {
      DWORD written = 0;
      if (!WriteFile(log.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
        fail_for_last_error();
      }
      if (written == 0) fail_with_reason(rt::kDiskFull, "the disk is full");
      line.remove_prefix(written);
    }
  });
}

}  // namespace quilmb::system
