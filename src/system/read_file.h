// Files read, as the run reads QUILMB.CFG and the user file. Failures are
// thrown as RunError; the stage is added by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "system/file_handle.h"
#include "system/platform_part.h"
#include "system/run_walks.h"

namespace quilmb::system {

// A file found, and judged, before it is read: ReadFile::open_found reads
// that very file. On POSIX the walk's end, for paths only; on Windows its
// name.
class FoundFile {
 public:
  struct Platform;
  explicit FoundFile(PlatformPart<Platform> part) : part_(std::move(part)) {}
  const Platform& platform() const { return *part_; }
  Platform& platform() { return *part_; }

 private:
  PlatformPart<Platform> part_;
};

// A file opened for reading only; it is never created.
class ReadFile {
 public:
  // Checks the DOS name and opens the file it names (dos_names.h), found by
  // the run's walks, without waiting. Missing: File not found; anything but a regular file (a
  // directory, FIFO, socket or device): Path/File access error; other
  // refusals by the error table. A failure of this or of any call below
  // names the file by dos_name.
  static ReadFile open(const RunWalks& walks, std::string_view dos_name);
  // The file that open(dos_name) reads, found now on POSIX (by the walk),
  // when it is opened on Windows.
  static FoundFile find(const RunWalks& walks, std::string_view dos_name);
  // The file found, opened as open opens it, named by dos_name; none found
  // is File not found. What found held goes with it.
  static ReadFile open_found(const RunWalks& walks, FoundFile found, std::string_view dos_name);

  ReadFile(ReadFile&& other) noexcept;
  ReadFile& operator=(ReadFile&& other) noexcept;
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile();

  // length, read, read_at and close leave the operation of a failure to the
  // caller, which knows what it was reading for (a line, a record).
  std::uint64_t length() const;
  // Sequential read; fewer bytes only at the end of the file, 0 there.
  std::size_t read(char* buffer, std::size_t size);
  // Read at an offset; fewer bytes where the file ends first.
  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size);
  void close();
  // The open file, for a memory map of it; it stays the file's.
  FileHandle handle() const { return handle_; }
  // The host's path of the file opened, as --check shows it: on POSIX where
  // the walk that found it ended, through links; on Windows the name itself.
  const std::string& host_path() const { return host_path_; }

 private:
  ReadFile(FileHandle handle, std::string name, std::string host_path)
      : handle_(handle), name_(std::move(name)), host_path_(std::move(host_path)) {}
  // The platform's close; false when the system reports a failure, which is
  // then its last error.
  static bool close_handle(FileHandle handle) noexcept;

  FileHandle handle_ = kNoFile;
  std::string name_;  // as the run built it
  std::string host_path_;
};

}  // namespace quilmb::system
