// What a replacement asks of the platform: the calls on one new file and its
// target. The sequence of a replacement, the table of new files under way,
// their names, the leftovers' list and rule and the retries are
// replacement.cc's; each platform's replacement_*.cc defines NewFile and
// PendingHeld. Only the replacement's files, and their tests, include it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/platform_part.h"
#include "system/replacement.h"

namespace quilmb::system {

// ---- Names

// A name in a directory as the platform's calls take it: bytes on Linux,
// UTF-16 on Windows.
using EntryName = std::filesystem::path::string_type;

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

// What a replacement's sequence asks of the file system, on one new file and
// its target: the platform's calls (NewFile) in a run, a fake directory's
// (replacement_fake_testing.h) in the sequence's own tests. Names are the
// platform's (EntryName); the sequence chooses them (new_file_name), the
// calls only make them.
class NewFileCalls {
 public:
  NewFileCalls() = default;
  NewFileCalls(const NewFileCalls&) = delete;
  NewFileCalls& operator=(const NewFileCalls&) = delete;
  virtual ~NewFileCalls() = default;

  virtual bool target_exists() const = 0;
  // The target's own name in its directory, which the new file's names hold.
  virtual EntryName target_name() const = 0;
  // This process's id, which the new file's names hold.
  virtual std::uint32_t process() const = 0;

  // Creates the new file without a name, where the file system allows: false
  // where it does not.
  virtual bool make_unnamed() = 0;
  // Creates the new file as entry beside the target: false when that name is
  // taken; other failures are thrown.
  virtual bool make_named(const EntryName& entry) = 0;
  // Gives the unnamed new file the name entry: false when it is taken.
  virtual bool give_name(const EntryName& entry) = 0;
  virtual bool unnamed() const = 0;
  // The failure of a new file that found every name taken.
  [[noreturn]] virtual void fail_every_name_taken() const = 0;

  // Writes every byte; the medium taking fewer is Disk full.
  virtual void write(std::string_view bytes) = 0;
  virtual void start_flush() noexcept = 0;
  // Gives the new file what it keeps of the old one (mode, owner and group;
  // or attributes), then waits for it all to reach the disk.
  virtual void take_old_ones_attributes() = 0;
  virtual void flush_to_disk() = 0;
  // What the new file needs before a rename: closed (Linux), or its mark for
  // deletion cleared (Windows).
  virtual void ready_for_rename() = 0;
  // Renames the new file over the target: true once done; false, after
  // waiting `wait`, when refused in a way a later try may pass. A zero wait
  // is the last try: every refusal is thrown. The wait is the system's own
  // (a faked clock that stands still does not hold it up).
  virtual bool renamed_over_target(std::chrono::milliseconds wait) = 0;
  // Once renamed: nothing of it is removed any more, and its directory is
  // left to directories.
  virtual void in_place(DirectoryFlush& directories) = 0;

  // Removes the named new file by its name. Async-signal-safe.
  virtual void remove_by_name() const noexcept = 0;
  // Closes and removes the new file; the target is left as it was.
  virtual void discard() noexcept = 0;

  // ---- What the leftovers are cleared by; what cannot be listed, looked at
  // or removed is let be.

  // When the new file was made, by the file system's clock; none when it
  // cannot tell.
  virtual std::optional<FileTime> made_at() const noexcept = 0;
  // The names of the entries beside the target (at least of each that starts
  // with "."); none when the directory cannot be listed.
  virtual std::vector<EntryName> entries_beside() const noexcept = 0;
  // Looks at the entry beside the target and removes it where leftover says
  // so of what it found, through one handle where the system allows, so that
  // what goes is what was looked at.
  virtual void remove_entry_if(
      const EntryName& entry,
      const std::function<bool(const LeftoverCandidate&)>& leftover) const noexcept = 0;
};

// The platform's calls: each platform's replacement_*.cc defines them.
class NewFile final : public NewFileCalls {
 public:
  // The target dos_name finally names, refused as Replacement::create refuses
  // it (a directory, not a plain file, read-only, not writable); no new file
  // yet.
  static std::unique_ptr<NewFile> for_target(const RunWalks& walks, std::string_view dos_name);
  // Replacement::probe's checks and answer.
  static ReplacementTarget probe(const RunWalks& walks, std::string_view dos_name);

  bool target_exists() const override;
  EntryName target_name() const override;
  std::uint32_t process() const override;
  bool make_unnamed() override;
  bool make_named(const EntryName& entry) override;
  bool give_name(const EntryName& entry) override;
  bool unnamed() const override;
  [[noreturn]] void fail_every_name_taken() const override;
  void write(std::string_view bytes) override;
  void start_flush() noexcept override;
  void take_old_ones_attributes() override;
  void flush_to_disk() override;
  void ready_for_rename() override;
  bool renamed_over_target(std::chrono::milliseconds wait) override;
  void in_place(DirectoryFlush& directories) override;
  void remove_by_name() const noexcept override;
  void discard() noexcept override;
  std::optional<FileTime> made_at() const noexcept override;
  std::vector<EntryName> entries_beside() const noexcept override;
  void remove_entry_if(
      const EntryName& entry,
      const std::function<bool(const LeftoverCandidate&)>& leftover) const noexcept override;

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
