// Bulletins replaced whole: each written to a new file beside its target and
// put in the target's place only when complete and on the disk, and the
// directories whose entries changed flushed together. Failures are thrown as
// RunError with the operation that failed; the stage is added by the caller.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "rt/error.h"
#include "system/platform_part.h"
#include "system/run_walks.h"

namespace quilmb::system {

// What a replacement asks of the file system (replacement_primitives.h).
class NewFileCalls;

// Directories whose entries replacements changed, flushed to the disk
// together: once each, however many files were put in place in them. Whatever
// is still to flush when it goes is flushed then, so a run that fails half way
// still keeps what it replaced. A failed flush is let pass: the files are in
// place either way.
class DirectoryFlush {
 public:
  DirectoryFlush();
  ~DirectoryFlush() { flush(); }
  DirectoryFlush(const DirectoryFlush&) = delete;
  DirectoryFlush& operator=(const DirectoryFlush&) = delete;

  void flush() noexcept;

 private:
  friend class NewFile;
  // The directories as the platform keeps them.
  struct Platform;

  PlatformPart<Platform> platform_;
};

// What creating a replacement would find: the file the name finally names
// and whether it exists.
struct ReplacementTarget {
  std::string path;
  bool exists = false;
};

// What putting a replacement in place did: made the target, which did not
// exist when the replacement was created, or put a new file over the old one.
enum class Placed { kCreated, kReplaced };

// A bulletin written whole to a new file in its target's directory and put in
// the target's place only when complete and flushed to the disk. On Linux the
// new file has no name until then where the file system allows (O_TMPFILE);
// elsewhere, and on Windows, it is a hidden file named for the target, the
// process and the try (".STATS.ANS.4242-0"). On Windows it is marked for
// deletion until it is put in place where the system allows, so that the
// system removes it if the run dies.
// Until put_in_place() the target keeps its old contents; a replacement not
// put in place leaves no file behind.
class Replacement {
 public:
  // Checks the DOS name and finds its target (on Linux by the run's walk to
  // a bulletin); refuses a directory (Is a directory) or anything else that is
  // not a plain file (Not a regular file), a read-only target (Read-only
  // file) or a directory without write access, all Path/File access error;
  // creates the new file and removes the leftovers of earlier runs beside
  // it. On Linux a symbolic link target is followed: the file it names is
  // replaced, the link stays. A failure of this or of any call below names
  // the file by dos_name.
  static Replacement create(const RunWalks& walks, std::string_view dos_name);
  // create's sequence on the new file that new_file gives for dos_name: the
  // platform's in create, a fake directory's in the sequence's tests.
  static Replacement create(
      std::string_view dos_name,
      const std::function<std::unique_ptr<NewFileCalls>(std::string_view dos_name)>& new_file);
  // Makes every check of create (on Linux also the access the new file's
  // directory needs) but creates nothing.
  static ReplacementTarget probe(const RunWalks& walks, std::string_view dos_name);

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
  // On Windows a rename refused while another run replaces the same target
  // is tried again for about a second.
  Placed put_in_place(DirectoryFlush& directories);

 private:
  // The new file, where it is in the sequence and its place in the table of
  // new files under way; removed when it goes, unless put in place, and so
  // with a replacement assigned over.
  struct State;

  explicit Replacement(PlatformPart<State> state) : state_(std::move(state)) {}
  // Illegal function call for a replacement moved from.
  State& state(rt::Operation operation) const {
    if (!state_) rt::fail(rt::kIllegalFunctionCall, operation);
    return *state_;
  }

  PlatformPart<State> state_;
};

// Removes the named new files of the replacements under way, if any (two at
// once at most: the run's two bulletins), so that a run ended by a signal or
// a closed console leaves no half-written file behind. Async-signal-safe.
void remove_pending_replacements() noexcept;

}  // namespace quilmb::system
