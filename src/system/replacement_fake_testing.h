// For the tests of a replacement's sequence: a directory kept in memory that
// holds one bulletin's target, whose calls a test makes refuse or fail at will
// (a name taken, a rename refused a while or for good, entries beside the
// target), and which tells what the sequence asked of it, in order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rt/error.h"
#include "system/replacement_primitives.h"

namespace quilmb::system {

// A name in the tests' own characters (ASCII), and back.
inline std::string narrow(const EntryName& name) { return std::filesystem::path(name).string(); }
inline EntryName native(std::string_view name) { return std::filesystem::path(name).native(); }

struct FakeDirectory {
  // ---- What the test sets up
  std::string target = "STATS.ANS";
  std::optional<std::string> target_bytes = "old";  // none: no target yet
  std::uint32_t process = 77;
  bool unnamed_files = false;   // the file system makes new files without a name
  std::set<std::string> taken;  // names another file has
  // Renames refused in a way a later try may pass, before one passes; a
  // refusal on the last try is thrown.
  int renames_refused_for_a_while = 0;
  bool renames_refused_for_good = false;
  // The other entries beside the target, and what looking at each finds.
  std::map<std::string, LeftoverCandidate> beside;
  std::optional<FileTime> new_file_made = FileTime(std::chrono::hours(1000));
  bool listable = true;

  // ---- What the sequence did
  // "make NAME", "make unnamed", "name NAME" (each try, taken or not),
  // "rename WAIT", "in place", "remove NAME" (by the table of new files under
  // way), "discard"; and "look at NAME", "remove leftover NAME".
  std::vector<std::string> calls;
  std::string written;
};

class FakeNewFile final : public NewFileCalls {
 public:
  explicit FakeNewFile(FakeDirectory& directory) : dir_(directory) {}

  bool target_exists() const override { return dir_.target_bytes.has_value(); }
  EntryName target_name() const override { return native(dir_.target); }
  std::uint32_t process() const override { return dir_.process; }

  bool make_unnamed() override {
    if (!dir_.unnamed_files) return false;
    dir_.calls.push_back("make unnamed");
    unnamed_ = true;
    return true;
  }
  bool make_named(const EntryName& entry) override { return named("make ", entry); }
  bool give_name(const EntryName& entry) override {
    if (!named("name ", entry)) return false;
    unnamed_ = false;
    return true;
  }
  bool unnamed() const override { return unnamed_; }
  [[noreturn]] void fail_every_name_taken() const override { rt::fail(rt::kPathFileAccessError); }

  void write(std::string_view bytes) override { dir_.written += bytes; }
  void start_flush() noexcept override {}
  void take_old_ones_attributes() override {}
  void flush_to_disk() override {}
  void ready_for_rename() override {}
  bool renamed_over_target(std::chrono::milliseconds wait) override {
    dir_.calls.push_back("rename " + std::to_string(wait.count()));
    if (dir_.renames_refused_for_good) rt::fail(rt::kPermissionDenied);
    if (dir_.renames_refused_for_a_while > 0) {
      --dir_.renames_refused_for_a_while;
      if (wait.count() == 0) rt::fail(rt::kPermissionDenied);
      return false;
    }
    dir_.taken.erase(new_name_);
    dir_.target_bytes = dir_.written;
    return true;
  }
  void in_place(DirectoryFlush&) override {
    dir_.calls.push_back("in place");
    new_name_.clear();
  }

  void remove_by_name() const noexcept override {
    if (!new_name_.empty()) dir_.calls.push_back("remove " + new_name_);
  }
  void discard() noexcept override {
    dir_.calls.push_back("discard");
    dir_.taken.erase(new_name_);
    new_name_.clear();
  }

  std::optional<FileTime> made_at() const noexcept override { return dir_.new_file_made; }
  std::vector<EntryName> entries_beside() const noexcept override {
    std::vector<EntryName> entries;
    if (!dir_.listable) return entries;
    for (const auto& [name, found] : dir_.beside) entries.push_back(native(name));
    for (const std::string& name : dir_.taken) entries.push_back(native(name));
    if (dir_.target_bytes) entries.push_back(native(dir_.target));
    return entries;
  }
  void remove_entry_if(
      const EntryName& entry,
      const std::function<bool(const LeftoverCandidate&)>& leftover) const noexcept override {
    const std::string name = narrow(entry);
    dir_.calls.push_back("look at " + name);
    const auto found = dir_.beside.find(name);
    // The target and the new files under way are plain files of the run's
    // user, changed just now.
    const LeftoverCandidate candidate = found != dir_.beside.end()
                                            ? found->second
                                            : LeftoverCandidate{true, true, *dir_.new_file_made};
    if (leftover(candidate)) {
      dir_.calls.push_back("remove leftover " + name);
      dir_.beside.erase(name);
    }
  }

 private:
  // The new file made, or given its name, as entry unless it is taken.
  bool named(const std::string& call, const EntryName& entry) {
    const std::string name = narrow(entry);
    dir_.calls.push_back(call + name);
    if (dir_.taken.contains(name) || dir_.beside.contains(name)) return false;
    dir_.taken.insert(name);
    new_name_ = name;
    return true;
  }

  FakeDirectory& dir_;
  bool unnamed_ = false;
  std::string new_name_;
};

// What Replacement::create takes to work on the fake directory.
inline auto new_file_in(FakeDirectory& directory) {
  return [&directory](std::string_view) -> std::unique_ptr<NewFileCalls> {
    return std::make_unique<FakeNewFile>(directory);
  };
}

}  // namespace quilmb::system
