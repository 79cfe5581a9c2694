// The file layer: DOS names mapped onto the host, files opened for reading,
// and bulletins replaced whole. Failures are thrown as RunError with the
// operation that failed; the stage is added by the caller.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/error.h"
#include "rt/safe_walk.h"

namespace quilmb::rt {

// The Linux directory that stands for a DOS drive, by its upper-case letter;
// none for a drive that is not mapped.
using DriveMap = std::function<std::optional<std::string>(char letter)>;

// The drives the environment maps: QUILMB_DRIVE_<letter>, its value used as
// it stands.
std::optional<std::string> environment_drive(char letter);

// DOS name rules: Bad file name for a byte below 32, " + , ; < = > [ ] | * ?
// or a colon other than one after a drive letter in the second byte. A drive
// letter and colon of a drive not mapped: Device unavailable unless a '\' or
// '/' follows, then Path not found.
void check_dos_name(std::string_view name, const DriveMap& drives = environment_drive);

// Where the lookup of a checked DOS name starts, and the components below.
struct DosRoute {
  std::string start;  // "" the current directory, "/", or a mapped drive's directory
  bool on_mapped_drive = false;
  // '\' and '/' both separate; a trailing separator leaves an empty last one.
  std::vector<std::string> components;
};
// A mapped drive's letter, of either case, starts at its directory: with a
// separator after the colon or without one, since a run's current directory
// on another drive is that drive's root.
DosRoute dos_route(std::string_view name, const DriveMap& drives = environment_drive);

// A mapped drive's directory must be there, as a drive must be: Device
// unavailable when it is missing or no directory.
void require_drive_directory(std::string_view name, const DosRoute& route);

// Maps a checked DOS name onto the host along its route: a component that
// does not exist as written is matched without regard to case (the first
// such entry in byte order). A missing directory on the way is Path not
// found; a last component that matches nothing is kept as written.
std::string host_path(std::string_view name, const DriveMap& drives = environment_drive);

// The pieces of host_path that the walk to a bulletin shares with it:
// '\' and '/' both separate; the components of a name (doubled separators
// give none, a trailing one an empty last component); and the entry of an
// open listing that equals name but for ASCII case, the first in byte order.
bool is_separator(char byte);
std::vector<std::string> components_of(std::string_view name);
std::optional<std::string> first_entry_matching_case(DIR* listing, std::string_view name);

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
  // The open descriptor, for a memory map of the file; it stays the file's.
  int descriptor() const { return fd_; }

 private:
  ReadFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  int fd_ = -1;
  std::string name_;  // as the run built it
};

// Directories whose entries replacements changed, flushed to the disk
// together: once each, however many files were put in place in them. Whatever
// is still to flush when it goes is flushed then, so a run that fails half way
// still keeps what it replaced. A failed flush is let pass: the files are in
// place either way.
class DirectoryFlush {
 public:
  DirectoryFlush() = default;
  DirectoryFlush(const DirectoryFlush&) = delete;
  DirectoryFlush& operator=(const DirectoryFlush&) = delete;
  ~DirectoryFlush() { flush(); }

  // dir is a descriptor of the directory whose status is info.
  void add(Descriptor dir, const struct stat& info);
  void flush() noexcept;

 private:
  struct Directory {
    Descriptor descriptor;
    dev_t device;
    ino_t inode;
  };
  std::vector<Directory> dirs_;
};

// What creating a replacement would find: the file the name finally names
// and whether it exists.
struct ReplacementTarget {
  std::string path;
  bool exists = false;
};

// A bulletin written whole to a new file in its target's directory and put in
// the target's place only when complete and flushed to the disk. The new file
// has no name until then where the file system allows (O_TMPFILE); elsewhere
// it is a hidden file, "." + the target's name + "." + six letters or digits.
// Until put_in_place() the target keeps its old contents; a replacement not
// put in place leaves no file behind.
class Replacement {
 public:
  // Checks the name and walks to it (walk_to_entry); refuses a directory or
  // anything else that is not a plain file, a read-only target or a directory
  // without write access (Path/File access error); creates the new file and
  // removes the leftovers of earlier runs beside it (see clear_leftovers). A
  // symbolic link target is followed: the file it names is replaced, the
  // link stays. A failure of this or of any call below names the file by
  // dos_name.
  static Replacement create(std::string_view dos_name);
  // Makes every check of create, and for the new file's directory the
  // access it needs, but creates nothing.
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
  // user's gets that user's) and flushes it, bytes and all, to the disk.
  void flush();
  // Names the flushed new file, if it has no name yet, and renames it over
  // the target at once; the directory's new entry is left to directories.
  void put_in_place(DirectoryFlush& directories);

 private:
  explicit Replacement(WalkEnd target);
  void make_new_file();
  void make_named_file();
  void give_name();
  void clear_leftovers() noexcept;
  // Closes and removes the new file; the target is left as it was.
  void abandon() noexcept;
  // Fails with errno value err.
  [[noreturn]] void abandon_and_fail(int err, Operation operation);

  Descriptor dir_;  // the target's directory
  struct stat dir_info_ {};
  std::string target_name_;
  std::string name_;  // as the run built it
  int fd_ = -1;
  bool unnamed_ = false;
  bool flushed_ = false;
  std::string new_name_;  // empty while unnamed, and once put in place or abandoned
  bool target_exists_ = false;
  bool given_owner_ = false;  // owner_ and group_ are set on the new file
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  std::uint64_t pending_ticket_ = 0;
};

// Whether entry is a new file of a replacement of the file target_name:
// "." + the name (cut to leave room) + "." + six ASCII letters or digits.
bool is_new_file_name(std::string_view entry, std::string_view target_name);

// Removes the named new files of the replacements under way, if any (two at
// once at most: the run's two bulletins), so that a run ended by a signal
// leaves no half-written file behind. Async-signal-safe.
void remove_pending_replacements() noexcept;

}  // namespace quilmb::rt
