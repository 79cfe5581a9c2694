// The file layer: DOS names mapped onto the host, files opened for reading,
// and bulletins replaced whole. Failures are thrown as RunError with the
// operation that failed; the stage is added by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rt/error.h"
#include "system/file_handle.h"

namespace quilmb::system {

// DOS name rules (files_posix.h has the drives of POSIX): Bad file name for
// a byte below 32, " + , ; < = > [ ] | * ? or a colon other than one after a
// drive letter in the second byte. A drive letter that names no drive: Device
// unavailable (on POSIX, where drives are mapped, Path not found when a '\'
// or '/' follows).
void check_dos_name(std::string_view name);

// The host's path for a checked DOS name, as the run's --check shows it.
std::string host_path(std::string_view name);

// A file opened for reading only; it is never created.
class ReadFile {
 public:
  // Checks and maps the name, opens it without waiting. Missing: File not
  // found; anything but a regular file (a directory, FIFO, socket or device):
  // Path/File access error; other refusals by the error table.
  // A failure of this or of any call below names the file by dos_name.
  static ReadFile open(std::string_view dos_name);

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

 private:
  ReadFile(FileHandle handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  FileHandle handle_ = kNoFile;
  std::string name_;  // as the run built it
};

// Directories whose entries replacements changed, flushed to the disk
// together: once each, however many files were put in place in them. Whatever
// is still to flush when it goes is flushed then, so a run that fails half way
// still keeps what it replaced. A failed flush is let pass: the files are in
// place either way.
class DirectoryFlush {
 public:
  DirectoryFlush();
  DirectoryFlush(const DirectoryFlush&) = delete;
  DirectoryFlush& operator=(const DirectoryFlush&) = delete;
  ~DirectoryFlush();

  void flush() noexcept;

  // The directories as the platform's file layer keeps them.
  struct Directories;
  Directories& directories() { return *directories_; }

 private:
  std::unique_ptr<Directories> directories_;
};

// What creating a replacement would find: the file the name finally names
// and whether it exists.
struct ReplacementTarget {
  std::string path;
  bool exists = false;
};

// A bulletin written whole to a new file in its target's directory and put in
// the target's place only when complete and flushed to the disk. On POSIX the
// new file has no name until then where the file system allows (O_TMPFILE);
// elsewhere it is a hidden file, "." + the target's name + "." + six letters
// or digits; on Windows "." + the name + "." + the process and a count.
// Until put_in_place() the target keeps its old contents; a replacement not
// put in place leaves no file behind.
class Replacement {
 public:
  // Checks the name and finds its target (on POSIX by the safe walk,
  // walk_to_entry); refuses a directory or anything else that is not a plain
  // file, a read-only target or a directory without write access (Path/File
  // access error); creates the new file. On POSIX it also removes the
  // leftovers of earlier runs beside it (clear_leftovers), and a symbolic
  // link target is followed: the file it names is replaced, the link stays.
  // A failure of this or of any call below names the file by dos_name.
  static Replacement create(std::string_view dos_name);
  // Makes every check of create (on POSIX also the access the new file's
  // directory needs) but creates nothing.
  static ReplacementTarget probe(std::string_view dos_name);

  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&& other) noexcept;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();

  // Disk full when the medium takes fewer bytes than given.
  void write(std::string_view bytes);
  // Starts writing the bytes out to the disk without waiting for them, so
  // that the disk takes several files' bytes at once; flush() waits. A hint
  // only: where the system has no such call, flush() does all the work.
  void start_flush() noexcept;
  // Gives the new file the old one's permission bits (and owner and group
  // where allowed; a new bulletin of root's run in a directory of another
  // user's gets that user's), or on Windows its attributes, and flushes it,
  // bytes and all, to the disk.
  void flush();
  // Names the flushed new file, if it has no name yet, and renames it over
  // the target at once; the directory's new entry is left to directories.
  void put_in_place(DirectoryFlush& directories);

  // The platform's replacement (replacement_platform.h): every call above
  // but create and probe is its.
  class Platform;

 private:
  explicit Replacement(std::unique_ptr<Platform> platform);
  // Illegal function call for a replacement moved from.
  Platform& platform(rt::Operation operation) const;

  std::unique_ptr<Platform> platform_;
};

// Removes the named new files of the replacements under way, if any (two at
// once at most: the run's two bulletins), so that a run ended by a signal
// leaves no half-written file behind. Async-signal-safe.
void remove_pending_replacements() noexcept;

}  // namespace quilmb::system
