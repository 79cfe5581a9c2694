// The walk to a file on Windows: its name opened one folder at a time, each
// step relative to the handle of the folder before it and as itself, never
// through a link the system follows; a symbolic link or junction is read and
// followed by hand where it may be, every step checked. It is the one lookup
// of DOS names on Windows for the files the run reads, replaces and logs to,
// and what is then read or written is the very entry the walk looked at, by
// its handle. Only *_windows.cc files include it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

namespace quilmb::system {

// A handle closed when it goes.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~OwnedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Where a walk ends: the folder the name ends in, and the entry in it as
// itself, when it exists.
struct WalkEnd {
  OwnedHandle dir;        // the folder, open to list it and to open entries in it
  std::wstring dir_path;  // its whole path as the walk reached it, ending in a separator
  std::wstring name;      // the entry's name in it
  OwnedHandle entry;      // the entry opened for its attributes alone; invalid when missing
  DWORD attributes = 0;   // the entry's, read through entry
};

// How the walk takes the last step: a link there followed as the folders on
// the way are, or looked at as itself (a replacement or a log puts a file in
// its place; the log's check of the run's own files compares entries).
enum class LastStep { kFollow, kAsItself };

// Checks the DOS name and walks it from the root of its drive or share: each
// step is opened in the folder before it, without following a reparse point,
// and must be on a disk (no device, pipe or mailslot, a Unix FIFO under wine
// included). A symbolic link or junction on the way is followed by hand,
// from the root of where it leads, only where:
// - its owner is one the run trusts (the system, the administrators, the
//   run's own account), else Path/File access error "a link of another
//   owner";
// - it leads to a folder or file on a drive (no device, pipe, volume or
//   host's share), else Path/File access error;
// - it is a junction that leads within the board's folder (the current
//   one), else Path/File access error "a junction out of the board".
// A missing folder on the way, or a file where a folder is needed, is Path
// not found; a missing last entry is no failure (entry is invalid). More
// than 40 links: Path not found. The failures are thrown as they are, for
// the caller to name the file.
WalkEnd walk_to_entry(std::string_view dos_name, LastStep last);

// An entry opened again through its own handle, never by its name,
// with access, the sharing given and the NT create options (a
// FILE_SYNCHRONOUS_IO_NONALERT handle, as the plain calls want); the
// system's error code where refused. With FILE_OPEN_REPARSE_POINT in
// options it is the very file; without, the file system's filter of a
// reparse point that is no link (a deduplicated or cloud file) serves it.
OwnedHandle reopened(const OwnedHandle& entry, ACCESS_MASK access, DWORD sharing, ULONG options,
                     DWORD* error);

// The entry name created in the folder dir, exclusively, as a regular file
// with the attributes given: an invalid handle and the system's error code
// where refused (ERROR_FILE_EXISTS for a name taken).
OwnedHandle created_in(const OwnedHandle& dir, std::wstring_view name, ACCESS_MASK access,
                       DWORD sharing, DWORD attributes, ULONG options, DWORD* error);

// The entry name of the folder dir opened as itself (never through a link)
// for its attributes, and those; an invalid handle and the error code where
// missing or refused.
OwnedHandle opened_in(const OwnedHandle& dir, std::wstring_view name, ACCESS_MASK access,
                      DWORD* error);

// Whether the handle's file is on a disk and neither a folder nor a link (a
// reparse point of a name's kind): a file that may be read or written as
// one.
bool is_plain_file(HANDLE handle);

// The file of the handle's volume and index, for a comparison of identity.
struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const FileIdentity&) const = default;
};
bool identity_of(HANDLE handle, FileIdentity* identity);

}  // namespace quilmb::system
