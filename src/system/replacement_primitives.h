// What a replacement asks of the platform: the calls on one new file and its
// target. The sequence of a replacement, the table of new files under way,
// their names, the leftover rule and the retries are replacement.cc's; each
// platform's replacement_*.cc defines NewFile and PendingHeld. Only the
// replacement's files include it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "system/platform_part.h"
#include "system/replacement.h"

namespace quilmb::system {

// ---- Names

// How many names a replacement tries for its new file before it gives up.
inline constexpr unsigned kMostNewFileNames = 100;

// The name of a new file: "." + the target's file name + "." + the process id
// + "-" + the number of names tried before it, both in decimal
// (".STATS.ANS.4242-0"). A long target name is cut to leave room in a
// directory entry. In the platform's characters: bytes on Linux, UTF-16 on
// Windows.
std::string new_file_name(std::string_view target_name, std::uint32_t process, unsigned tried);
std::wstring new_file_name(std::wstring_view target_name, std::uint32_t process, unsigned tried);
// Whether entry is a name that new_file_name gives a new file of target_name
// in any process: the leftovers of earlier runs are known by it.
bool is_new_file_name(std::string_view entry, std::string_view target_name);
bool is_new_file_name(std::wstring_view entry, std::wstring_view target_name);

// ---- The leftover rule

// A file time in the 100-nanosecond steps of Windows' file times, from an
// origin each platform chooses: only differences count.
using FileTime = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// What the platform found out about an entry beside the target whose name is
// a new file's name (not this replacement's own).
struct LeftoverCandidate {
  bool plain_file = false;  // neither a directory, a link nor a device
  bool runs_users = false;  // the run's user owns it, where the system says
  FileTime changed{};
};

// Whether the candidate is a new file of an earlier run, to remove: a plain
// file of the run's user not changed for a minute before the new file was
// made, so never one of a run going on at the same moment. Both times come
// from the file system's own clock.
bool is_leftover(const LeftoverCandidate& candidate, FileTime new_file_made);

// ---- The new file and its target

class NewFile {
 public:
  // The target dos_name finally names, refused as Replacement::create refuses
  // it (a directory, not a plain file, read-only, not writable); no new file
  // yet.
  static NewFile for_target(const RunWalks& walks, std::string_view dos_name);
  // Replacement::probe's checks and answer.
  static ReplacementTarget probe(const RunWalks& walks, std::string_view dos_name);

  bool target_exists() const;

  // Creates the new file without a name, where the file system allows: false
  // where it does not.
  bool make_unnamed();
  // Creates the new file under new_file_name(..., tried): false when that
  // name is taken; other failures are thrown.
  bool make_named(unsigned tried);
  // Gives the unnamed new file the name new_file_name(..., tried): false
  // when that name is taken.
  bool give_name(unsigned tried);
  bool unnamed() const;
  // The failure of a new file that found every name taken.
  [[noreturn]] static void fail_every_name_taken();

  // Writes every byte; the medium taking fewer is Disk full.
  void write(std::string_view bytes);
  void start_flush() noexcept;
  // Gives the new file what it keeps of the old one (mode, owner and group;
  // or attributes), then waits for it all to reach the disk.
  void take_old_ones_attributes();
  void flush_to_disk();
  // What the new file needs before a rename: closed (Linux), or its mark for
  // deletion cleared (Windows).
  void ready_for_rename();
  // Renames the new file over the target: true once done; false, after
  // waiting `wait`, when refused in a way a later try may pass. A zero wait
  // is the last try: every refusal is thrown. The wait is the system's own
  // (a faked clock that stands still does not hold it up).
  bool renamed_over_target(std::chrono::milliseconds wait);
  // Once renamed: nothing of it is removed any more, and its directory is
  // left to directories.
  void in_place(DirectoryFlush& directories);

  // Removes the named new file by its name. Async-signal-safe.
  void remove_by_name() const noexcept;
  // Closes and removes the new file; the target is left as it was.
  void discard() noexcept;
  // Removes the leftovers beside the target, the entries named as new files
  // of it (not this one) that is_leftover accepts; what cannot be listed,
  // looked at or removed is let be.
  void clear_leftovers() const noexcept;

 private:
  // The target, its directory and the new file, as the platform keeps them.
  struct Platform;

  explicit NewFile(PlatformPart<Platform> platform) : platform_(std::move(platform)) {}

  PlatformPart<Platform> platform_;
};

// Keeps remove_pending_replacements away while it lives: on Linux by holding
// back every signal, on Windows by a lock the console's event thread takes
// too. The table of new files under way is touched only while one is held.
class PendingHeld {
 public:
  PendingHeld() noexcept;
  ~PendingHeld();
  PendingHeld(const PendingHeld&) = delete;
  PendingHeld& operator=(const PendingHeld&) = delete;
};

}  // namespace quilmb::system
