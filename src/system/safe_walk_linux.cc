#include "system/safe_walk_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "rt/error.h"
#include "system/dos_names.h"
#include "system/dos_names_posix.h"
#include "system/os_error.h"
#include "system/os_error_posix.h"

namespace quilmb::system {

namespace {

constexpr int kMostLinkHops = 40;

struct Step {
  std::string name;
  bool from_dos_name;  // matched without regard to case; a link's are not
};

Descriptor open_at(int dir, const char* name, int flags) {
  return Descriptor(retry_on_interrupt([&] { return ::openat(dir, name, flags | O_CLOEXEC); }));
}

struct stat status_of(const Descriptor& fd) {
  struct stat info;
  if (retry_on_interrupt([&] { return ::fstat(fd.get(), &info); }) != 0) fail_for_errno();
  return info;
}

char ascii_lower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The path of an entry in the directory at dir ("" for the current one).
std::string joined(const std::string& dir, std::string_view component) {
  if (dir.empty()) return std::string(component);
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += component;
  return path;
}

std::string link_text(const Descriptor& link) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t length = retry_on_interrupt(
        [&] { return ::readlinkat(link.get(), "", text.data(), text.size()); });
    if (length < 0) fail_for_errno();
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// A link's text is a host path: only '/' separates, and empty components
// are nothing.
void put_link_in_front(std::deque<Step>& steps, const std::string& text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t slash = text.rfind('/', end - 1);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start) steps.push_front({text.substr(start, end - start), false});
    if (slash == std::string::npos) break;
    end = slash;
  }
}

[[noreturn]] void fail_unsafe_step() {
  rt::RunError error(rt::kPathFileAccessError);
  error.because("a directory or link of one user leads to an entry of another's")
      .explained_as(rt::Explanation::kUnsafeStep);
  throw error;
}

// The directory on the way is missing or a file (err ENOENT or ENOTDIR), so
// nothing below it exists.
[[noreturn]] void fail_on_the_way(rt::Explanation explanation, int err,
                                  const std::string& directory) {
  rt::RunError error(rt::kPathNotFound);
  error.because(std::strerror(err))
      .explained_as(explanation, {{"dir", directory}})
      .knowing_file_exists(false);
  throw error;
}

[[noreturn]] void fail_names_directory() {
  fail_with_reason(rt::kPathFileAccessError, kIsADirectory);
}

class Walk {
 public:
  // start: the directory the name is taken from, at path ("" for the
  // current directory).
  Walk(Descriptor start, std::string path) : run_user_(geteuid()) {
    enter(std::move(start), std::move(path));
  }

  WalkEnd walk(const std::vector<std::string>& components) {
    for (const std::string& part : components) pending_.push_back({part, true});
    while (!pending_.empty()) {
      Step next = std::move(pending_.front());
      pending_.pop_front();
      if (step(std::move(next), pending_.empty())) return std::move(end_);
    }
    rt::fail(rt::kPathFileAccessError);
  }

 private:
  // Takes the step to the entry named; true once the walk has ended there.
  bool step(Step step, bool last) {
    if (step.name.empty() || step.name == ".") {
      if (last) fail_names_directory();
      return false;
    }
    Descriptor next = open_entry(step.name);
    if (!next.is_open() && errno == ENOENT && step.from_dos_name) {
      if (const std::optional<std::string> match = entry_matching_case(end_.dir.get(), step.name)) {
        step.name = *match;
        next = open_entry(step.name);
      } else {
        errno = ENOENT;
      }
    }
    if (!next.is_open()) {
      if (errno != ENOENT) fail_for_errno();
      if (!last) {
        fail_on_the_way(rt::Explanation::kDirectoryMissing, ENOENT,
                        joined(end_.dir_path, step.name));
      }
      end_.name = std::move(step.name);  // a new file
      return true;
    }
    const struct stat info = status_of(next);
    if (!safe_step(owner_, info.st_uid, run_user_)) fail_unsafe_step();
    owner_ = info.st_uid;
    if (S_ISLNK(info.st_mode)) {
      if (++hops_ > kMostLinkHops) fail_with_reason(rt::kPathNotFound, ELOOP);
      const std::string text = link_text(next);
      put_link_in_front(pending_, text);
      if (text.starts_with('/')) enter(open_at(AT_FDCWD, "/", O_PATH | O_DIRECTORY), "/");
      if (last && pending_.empty()) fail_names_directory();  // a link to "/"
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      if (last) fail_names_directory();
      end_.dir = std::move(next);
      end_.dir_info = info;
      end_.dir_path = joined(end_.dir_path, step.name);
      return false;
    }
    if (!last) {  // a file where a directory is needed
      fail_on_the_way(rt::Explanation::kNotADirectory, ENOTDIR, joined(end_.dir_path, step.name));
    }
    end_.name = std::move(step.name);
    end_.exists = true;
    end_.info = info;
    end_.entry = std::move(next);
    return true;
  }

  // The entry for paths only, and never through a link: a link is looked at
  // to be followed by hand, and nothing, not even a device, sees an open.
  Descriptor open_entry(const std::string& name) const {
    return open_at(end_.dir.get(), name.c_str(), O_PATH | O_NOFOLLOW);
  }

  void enter(Descriptor dir, std::string path) {
    if (!dir.is_open()) fail_for_errno();
    const struct stat info = status_of(dir);
    if (owner_known_ && !safe_step(owner_, info.st_uid, run_user_)) fail_unsafe_step();
    owner_known_ = true;
    owner_ = info.st_uid;
    end_.dir = std::move(dir);
    end_.dir_info = info;
    end_.dir_path = std::move(path);
  }

  const uid_t run_user_;
  WalkEnd end_;
  std::deque<Step> pending_;
  uid_t owner_ = 0;
  bool owner_known_ = false;
  int hops_ = 0;
};

}  // namespace

std::string WalkEnd::path() const { return joined(dir_path, name); }

std::optional<std::string> entry_matching_case(int dir, std::string_view name) {
  DIR* listing = listing_of(dir);
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> first;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view entry_name = entry->d_name;
    if (equal_ignoring_ascii_case(entry_name, name) && (!first || entry_name < *first)) {
      first = std::string(entry_name);
    }
  }
  closedir(listing);
  return first;
}

WalkEnd walk_to_entry(std::string_view dos_name) {
  check_dos_name(dos_name);
  const DosRoute route = dos_route(dos_name);
  require_drive_directory(dos_name, route);
  const char* start = route.start.empty() ? "." : route.start.c_str();
  return Walk(open_at(AT_FDCWD, start, O_PATH | O_DIRECTORY), route.start).walk(route.components);
}

}  // namespace quilmb::system
