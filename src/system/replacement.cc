// A replacement's sequence, the same on every platform: the target found and
// refused, the new file made and named, the leftovers listed, judged and
// removed, the bytes written and flushed, the rename tried again while
// another run holds the target, and the new file removed on any failure or by
// a signal. The calls themselves are the platform's, or a test's fake
// (NewFileCalls, replacement_primitives.h).
#include "system/replacement.h"

#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "system/os_error.h"
#include "system/replacement_primitives.h"

namespace quilmb::system {

namespace {

// ---- Names

// The longest entry a directory takes (NAME_MAX; 255 UTF-16 units on
// Windows), and the longest a new file adds to the target's name:
// "." + "." + "4294967295" + "-" + "99".
constexpr std::size_t kLongestEntry = 255;
constexpr std::size_t kLongestAddition = 15;

// Whether digits is a number up to largest as std::to_string writes it:
// decimal digits only, no leading zero.
template <typename Char>
bool is_plain_decimal(std::basic_string_view<Char> digits, std::uint64_t largest) {
  if (digits.empty() || (digits.size() > 1 && digits.front() == Char('0'))) return false;
  std::uint64_t value = 0;
  for (const Char digit : digits) {
    if (digit < Char('0') || digit > Char('9')) return false;
    value = value * 10 + static_cast<std::uint64_t>(digit - Char('0'));
    if (value > largest) return false;
  }
  return true;
}

template <typename Char>
std::basic_string<Char> new_file_prefix(std::basic_string_view<Char> target_name) {
  const Char dot[] = {Char('.'), Char(0)};
  return dot + std::basic_string<Char>(target_name.substr(0, kLongestEntry - kLongestAddition)) +
         dot;
}

template <typename Char>
std::basic_string<Char> decimal(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::basic_string<Char>(digits.begin(), digits.end());
}

template <typename Char>
std::basic_string<Char> new_file_name_of(std::basic_string_view<Char> target_name,
                                         std::uint32_t process, unsigned tried) {
  return new_file_prefix(target_name) + decimal<Char>(process) + Char('-') + decimal<Char>(tried);
}

template <typename Char>
bool is_new_file_name_of(std::basic_string_view<Char> entry,
                         std::basic_string_view<Char> target_name) {
  const std::basic_string<Char> prefix = new_file_prefix(target_name);
  if (!entry.starts_with(prefix)) return false;
  entry.remove_prefix(prefix.size());
  const std::size_t dash = entry.find(Char('-'));
  return dash != entry.npos && is_plain_decimal(entry.substr(0, dash), UINT32_MAX) &&
         is_plain_decimal(entry.substr(dash + 1), kMostNewFileNames - 1);
}

// ---- The new files under way, for removal by a signal or a console event

// The run has its two bulletins under way at once.
struct PendingSlot {
  const NewFileCalls* file = nullptr;
  std::uint64_t ticket = 0;
  volatile std::sig_atomic_t armed = 0;
};

PendingSlot pending[2];
std::uint64_t last_ticket = 0;

// With PendingHeld held. Returns the ticket that disarms it again; 0 when
// every slot is taken.
std::uint64_t arm_pending(const NewFileCalls& file) {
  for (PendingSlot& slot : pending) {
    if (slot.armed) continue;
    slot.file = &file;
    slot.ticket = ++last_ticket;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.armed = 1;
    return slot.ticket;
  }
  return 0;
}

// With PendingHeld held.
void disarm_pending(std::uint64_t ticket) {
  for (PendingSlot& slot : pending) {
    if (ticket != 0 && slot.armed && slot.ticket == ticket) slot.armed = 0;
  }
}

// A rename refused while another run replaces the same bulletin is tried
// again after 1, 2, 4 ... up to this many milliseconds: about a second in all.
constexpr unsigned kLongestRetryWait = 512;

}  // namespace

std::string new_file_name(std::string_view target_name, std::uint32_t process, unsigned tried) {
  return new_file_name_of(target_name, process, tried);
}

std::wstring new_file_name(std::wstring_view target_name, std::uint32_t process, unsigned tried) {
  return new_file_name_of(target_name, process, tried);
}

bool is_new_file_name(std::string_view entry, std::string_view target_name) {
  return is_new_file_name_of(entry, target_name);
}

bool is_new_file_name(std::wstring_view entry, std::wstring_view target_name) {
  return is_new_file_name_of(entry, target_name);
}

bool is_leftover(const LeftoverCandidate& candidate, FileTime new_file_made) {
  return candidate.plain_file && candidate.runs_users &&
         candidate.changed <= new_file_made - std::chrono::minutes(1);
}

// ---- Replacement

struct Replacement::State {
  State(std::string_view dos_name, std::unique_ptr<NewFileCalls> file)
      : name(dos_name), file(std::move(file)) {}
  ~State() { abandon(); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void make_new_file();
  // Gives the new file a name not taken yet by make_entry(name), and arms it
  // for removal: a signal that ends the run must find it armed from the
  // moment it has the name.
  template <typename MakeEntry>
  void name_new_file(MakeEntry&& make_entry);
  // Removes the entries beside the target named as new files of it, not this
  // one, that is_leftover accepts against the new file's own time.
  void clear_leftovers() const noexcept;
  // Runs body as operation on the new file; on any failure the new file is
  // removed first.
  template <typename Body>
  void abandoning_on_failure(rt::Operation operation, Body&& body);
  // Removes the new file; the target is left as it was.
  void abandon() noexcept;

  std::string name;  // as the run built it
  std::unique_ptr<NewFileCalls> file;
  EntryName new_name;  // empty while it has none
  bool open = false;   // made, and neither put in place nor abandoned
  bool flushed = false;
  std::uint64_t pending_ticket = 0;
};

void Replacement::State::make_new_file() {
  if (!file->make_unnamed()) {
    name_new_file([&](const EntryName& entry) { return file->make_named(entry); });
  }
  open = true;
}

template <typename MakeEntry>
void Replacement::State::name_new_file(MakeEntry&& make_entry) {
  const EntryName target = file->target_name();
  for (unsigned tried = 0; tried < kMostNewFileNames; ++tried) {
    EntryName entry = new_file_name(target, file->process(), tried);
    const PendingHeld held;
    if (make_entry(entry)) {
      new_name = std::move(entry);
      pending_ticket = arm_pending(*file);
      return;
    }
  }
  file->fail_every_name_taken();
}

// The whole listing first, then each entry looked at: the removals do not
// change the listing under way.
void Replacement::State::clear_leftovers() const noexcept {
  const std::optional<FileTime> made = file->made_at();
  if (!made) return;
  const EntryName target = file->target_name();
  for (const EntryName& entry : file->entries_beside()) {
    if (entry == new_name || !is_new_file_name(entry, target)) continue;
    file->remove_entry_if(
        entry, [&](const LeftoverCandidate& candidate) { return is_leftover(candidate, *made); });
  }
}

template <typename Body>
void Replacement::State::abandoning_on_failure(rt::Operation operation, Body&& body) {
  try {
    rt::about_file(name, [&] { rt::at_operation(operation, 0, body); });
  } catch (...) {
    abandon();
    throw;
  }
}

void Replacement::State::abandon() noexcept {
  const PendingHeld held;
  file->discard();
  disarm_pending(std::exchange(pending_ticket, 0));
  open = false;
}

Replacement Replacement::create(const RunWalks& walks, std::string_view dos_name) {
  return create(dos_name, [&walks](std::string_view name) -> std::unique_ptr<NewFileCalls> {
    return NewFile::for_target(walks, name);
  });
}

Replacement Replacement::create(
    std::string_view dos_name,
    const std::function<std::unique_ptr<NewFileCalls>(std::string_view dos_name)>& new_file) {
  return opening(dos_name, [&] {
    std::unique_ptr<NewFileCalls> file = new_file(dos_name);
    const bool target_exists = file->target_exists();
    return rt::knowing_file_exists(target_exists, [&] {
      Replacement replacement(make_platform_part<State>(dos_name, std::move(file)));
      replacement.state_->make_new_file();
      replacement.state_->clear_leftovers();
      return replacement;
    });
  });
}

ReplacementTarget Replacement::probe(const RunWalks& walks, std::string_view dos_name) {
  return opening(dos_name, [&] { return NewFile::probe(walks, dos_name); });
}

void Replacement::write(std::string_view bytes) {
  State& replacement = state(rt::Operation::kWrite);
  if (!replacement.open) rt::fail(rt::kIllegalFunctionCall, rt::Operation::kWrite);
  replacement.abandoning_on_failure(rt::Operation::kWrite, [&] { replacement.file->write(bytes); });
}

void Replacement::start_flush() noexcept {
  if (state_ && state_->open) state_->file->start_flush();
}

void Replacement::flush() {
  State& replacement = state(rt::Operation::kFlush);
  if (!replacement.open) rt::fail(rt::kIllegalFunctionCall, rt::Operation::kFlush);
  replacement.abandoning_on_failure(rt::Operation::kReplace,
                                    [&] { replacement.file->take_old_ones_attributes(); });
  replacement.abandoning_on_failure(rt::Operation::kFlush,
                                    [&] { replacement.file->flush_to_disk(); });
  replacement.flushed = true;
}

// The table's lock is held from before the rename until the new file is
// disarmed, so that a removal never finds it by its name just before the
// rename and deletes it, by then the bulletin, after. A failure lets it go
// by scope before the new file is abandoned.
Placed Replacement::put_in_place(DirectoryFlush& directories) {
  State& replacement = state(rt::Operation::kReplace);
  if (!replacement.open || !replacement.flushed) {
    rt::fail(rt::kIllegalFunctionCall, rt::Operation::kReplace);
  }
  NewFileCalls& file = *replacement.file;
  replacement.abandoning_on_failure(rt::Operation::kReplace, [&] {
    if (file.unnamed()) {
      replacement.name_new_file([&](const EntryName& entry) { return file.give_name(entry); });
    }
    const PendingHeld held;
    file.ready_for_rename();
    unsigned wait = 1;
    while (!file.renamed_over_target(
        std::chrono::milliseconds(wait <= kLongestRetryWait ? wait : 0))) {
      wait *= 2;
    }
    replacement.open = false;
    disarm_pending(std::exchange(replacement.pending_ticket, 0));
    file.in_place(directories);
  });
  return file.target_exists() ? Placed::kReplaced : Placed::kCreated;
}

void remove_pending_replacements() noexcept {
  const PendingHeld held;
  for (PendingSlot& slot : pending) {
    if (slot.armed) {
      slot.armed = 0;
      slot.file->remove_by_name();
    }
  }
}

}  // namespace quilmb::system
