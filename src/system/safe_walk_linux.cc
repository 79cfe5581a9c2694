#include "system/safe_walk_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "rt/error.h"
#include "system/descriptor_linux.h"
#include "system/dos_names.h"
#include "system/dos_names_posix.h"
#include "system/os_error.h"
#include "system/os_error_posix.h"

namespace quilmb::system {

namespace {

constexpr int kMostLinkHops = 40;
constexpr mode_t kGroupWrite = 0020;

struct Step {
  std::string name;
  bool from_dos_name = false;   // matched without regard to case; a link's are not
  std::string after_link = "";  // the link whose text came just before this step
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
    const ssize_t length =
        retry_on_interrupt([&] { return ::readlinkat(link.get(), "", text.data(), text.size()); });
    if (length < 0) fail_for_errno();
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// A link's text is a host path: only '/' separates, and empty components
// are nothing. The step that came after the link comes after its text.
void put_link_in_front(std::deque<Step>& steps, const std::string& text, const std::string& link) {
  if (!steps.empty()) steps.front().after_link = link;
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t slash = text.rfind('/', end - 1);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start) steps.push_front({text.substr(start, end - start), false});
    if (slash == std::string::npos) break;
    end = slash;
  }
}

[[noreturn]] void fail_unsafe_step(const Step& step = {}) {
  // Read as a path, "link/.." is where the link is; the system takes it
  // from where the link leads.
  if (step.name == ".." && !step.after_link.empty()) {
    rt::fail(rt::kPathFileAccessError, "'..' after a link", rt::Explanation::kDotDotAfterLink,
             {{"link", step.after_link}});
  }
  rt::fail(rt::kPathFileAccessError,
           "a directory or link of one user leads to an entry of another's",
           rt::Explanation::kUnsafeStep);
}

// The directory on the way is missing or a file (err ENOENT or ENOTDIR), so
// nothing below it exists.
[[noreturn]] void fail_on_the_way(rt::Explanation explanation, int err,
                                  const std::string& directory) {
  try {
    rt::fail(rt::kPathNotFound, std::strerror(err), explanation, {{"dir", directory}});
  } catch (rt::RunError& error) {
    error.knowing_file_exists(false);
    throw;
  }
}

[[noreturn]] void fail_names_directory() {
  fail_with_reason(rt::kPathFileAccessError, kIsADirectory);
}

// What a step may end in: a file (or a new one) for a DOS name, a
// directory for a host path.
enum class WalkTo { kEntry, kDirectory };

class Walk {
 public:
  // start: the directory the name is taken from, at path ("" for the
  // current directory).
  // run_user: whose run the steps are judged for; none for the board's
  // user yet to be decided, the start's owner or else the first entry's.
  Walk(const RunWalks& walks, Descriptor start, std::string path, WalkTo to = WalkTo::kEntry,
       std::optional<uid_t> run_user = geteuid())
      : walks_(walks), run_user_(run_user.value_or(0)), undecided_(!run_user), to_(to) {
    enter(std::move(start), std::move(path));
    if (undecided_ && owner_ != 0) {
      run_user_ = owner_;
      undecided_ = false;
    }
  }

  WalkEnd walk(const std::vector<std::string>& components) {
    for (const std::string& part : components) pending_.push_back({part, true});
    return walk_pending();
  }

  // Components of a host path, taken in their exact case.
  WalkEnd walk_host(const std::vector<std::string>& components) {
    for (const std::string& part : components) pending_.push_back({part, false});
    return walk_pending();
  }

 private:
  WalkEnd walk_pending() {
    while (!pending_.empty()) {
      Step next = std::move(pending_.front());
      pending_.pop_front();
      if (step(std::move(next), pending_.empty())) return std::move(end_);
    }
    rt::fail(rt::kPathFileAccessError);
  }

  // Takes the step to the entry named; true once the walk has ended there.
  bool step(Step step, bool last) {
    if (step.name.empty() || step.name == ".") {
      if (last && to_ == WalkTo::kEntry) fail_names_directory();
      return last;
    }
    Descriptor next = open_entry(step.name);
    if (!next.is_open()) {
      explain_refusal(walks_.platform().user_name, errno,
                      end_.dir_path.empty() ? "." : end_.dir_path, end_.dir_info, Access::kRead);
    }
    if (!next.is_open() && errno == ENOENT && step.from_dos_name) {
      if (const std::optional<std::string> match =
              entry_matching_case(walks_, end_.dir.get(), step.name)) {
        step.name = *match;
        next = open_entry(step.name);
      } else {
        errno = ENOENT;
      }
    }
    if (!next.is_open()) {
      if (errno != ENOENT) fail_for_errno();
      if (to_ == WalkTo::kDirectory) fail_with_reason(rt::kPathNotFound, ENOENT);
      if (!last) {
        fail_on_the_way(rt::Explanation::kDirectoryMissing, ENOENT,
                        joined(end_.dir_path, step.name));
      }
      end_.name = std::move(step.name);  // a new file
      return true;
    }
    const struct stat info = status_of(next);
    if (undecided_) {
      run_user_ = info.st_uid;
      undecided_ = false;
    }
    if (!safe_step(owner_, info.st_uid, run_user_)) fail_unsafe_step(step);
    owner_ = info.st_uid;
    if (!end_.first_owner) end_.first_owner = info.st_uid;
    end_.passed.push_back(passed(end_.dir, end_.dir_path, end_.dir_info, info.st_uid));
    if (S_ISLNK(info.st_mode)) {
      if (++hops_ > kMostLinkHops) fail_with_reason(rt::kPathNotFound, ELOOP);
      end_.passed.push_back(passed(next, joined(end_.dir_path, step.name), info, std::nullopt));
      const std::string text = link_text(next);
      put_link_in_front(pending_, text, joined(end_.dir_path, step.name));
      if (text.starts_with('/')) enter(open_at(AT_FDCWD, "/", O_PATH | O_DIRECTORY), "/");
      if (last && pending_.empty()) {  // a link to "/"
        if (to_ == WalkTo::kEntry) fail_names_directory();
        return true;
      }
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      if (last && to_ == WalkTo::kEntry) fail_names_directory();
      end_.dir = std::move(next);
      end_.dir_info = info;
      end_.dir_path = joined(end_.dir_path, step.name);
      return last;
    }
    if (to_ == WalkTo::kDirectory) fail_with_reason(rt::kPathNotFound, ENOTDIR);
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
  // A host path's steps are opened as directories first, so that an
  // automount point is mounted; a link or file is then looked at as it is.
  Descriptor open_entry(const std::string& name) const {
    if (to_ == WalkTo::kDirectory) {
      Descriptor dir = open_at(end_.dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY);
      if (dir.is_open() || (errno != ENOTDIR && errno != ELOOP)) return dir;
    }
    return open_at(end_.dir.get(), name.c_str(), O_PATH | O_NOFOLLOW);
  }

  static PassedEntry passed(const Descriptor& fd, const std::string& path, const struct stat& info,
                            std::optional<uid_t> next_owner) {
    PassedEntry entry{path.empty() ? "." : path, info, next_owner, {}};
    if (!S_ISLNK(info.st_mode) && (info.st_mode & kGroupWrite) != 0) {
      entry.acl = access_acl_of(fd.get());
    }
    return entry;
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

  const RunWalks& walks_;
  uid_t run_user_;
  bool undecided_;
  const WalkTo to_;
  WalkEnd end_;
  std::deque<Step> pending_;
  uid_t owner_ = 0;
  bool owner_known_ = false;
  int hops_ = 0;
};

}  // namespace

std::string WalkEnd::path() const { return joined(dir_path, name); }

namespace {

std::string lower_case(std::string_view name) {
  std::string lower(name);
  for (char& byte : lower) byte = ascii_lower(byte);
  return lower;
}

using FirstByCase = std::map<std::string, std::string>;

RunWalks::Platform::ListingKey key_of(const struct stat& info) {
  return {info.st_dev,          info.st_ino,         info.st_mtim.tv_sec,
          info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}

// A directory's entries by their names in lower case, each the first in
// byte order of those that match so.
std::optional<FirstByCase> listed(int dir) {
  DIR* listing = listing_of(dir);
  if (listing == nullptr) return std::nullopt;
  FirstByCase first;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view entry_name = entry->d_name;
    auto [at, added] = first.try_emplace(lower_case(entry_name), entry_name);
    if (!added && entry_name < at->second) at->second = std::string(entry_name);
  }
  closedir(listing);
  return first;
}

// The walk's end told to the run's watcher, then to its judge.
void judge_file(const RunWalks& walks, const WalkEnd& end, bool entry_read) {
  if (walks.platform().watcher) walks.platform().watcher(end, entry_read);
  if (walks.platform().judge) walks.platform().judge(end, entry_read);
}

WalkEnd judged(const RunWalks& walks, WalkEnd end, bool entry_read) {
  judge_file(walks, end, entry_read);
  return end;
}

}  // namespace

std::optional<std::string> entry_matching_case(const RunWalks& walks, int dir,
                                               std::string_view name) {
  struct stat info;
  if (retry_on_interrupt([&] { return ::fstat(dir, &info); }) != 0) return std::nullopt;
  const RunWalks::Platform& shared = walks.platform();
  const std::lock_guard<std::mutex> hold(shared.listings_lock);
  auto at = shared.listings.find(key_of(info));
  if (at == shared.listings.end()) {
    std::optional<FirstByCase> entries = listed(dir);
    if (!entries) return std::nullopt;
    at = shared.listings.emplace(key_of(info), std::move(*entries)).first;
  }
  const auto match = at->second.find(lower_case(name));
  if (match == at->second.end()) return std::nullopt;
  return match->second;
}

RunWalks::RunWalks() : part_(make_platform_part<Platform>()) {}

std::string access_acl_of(int fd) {
  const std::string path = descriptor_path(fd);
  std::string bytes(1024, '\0');
  for (;;) {
    const ssize_t size = retry_on_interrupt([&] {
      return ::getxattr(path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size());
    });
    if (size >= 0) {
      bytes.resize(static_cast<std::size_t>(size));
      return bytes;
    }
    if (errno == ENODATA || errno == ENOTSUP) return {};
    if (errno != ERANGE) fail_for_errno();
    bytes.resize(bytes.size() * 2);
  }
}

namespace {

std::string owner_name(uid_t owner) {
  if (owner == 0) return "root";
  const passwd* entry = getpwuid(owner);
  return entry != nullptr ? std::string(entry->pw_name) : "user " + std::to_string(owner);
}

// A user as chown takes it: the name, or the number where the database has none.
std::string chown_user(uid_t user) {
  const passwd* entry = getpwuid(user);
  return entry != nullptr ? std::string(entry->pw_name) : std::to_string(user);
}

std::string octal_mode(mode_t mode) {
  std::string digits = "0000";
  for (int i = 3; i >= 0; --i, mode >>= 3) digits[static_cast<std::size_t>(i)] = '0' + (mode & 7);
  return digits;
}

}  // namespace

void explain_refusal(const std::string& run_user, int err, const std::string& path,
                     const struct stat& info, Access access) {
  if (err != EACCES && err != EPERM) return;
  const bool own_run = run_user.empty();
  // Root's own run is refused only where something stronger than
  // permissions stands in the way; a user's own run names that user.
  if (own_run && (geteuid() == 0 || access != Access::kWrite)) return;
  const std::string user = own_run ? owner_name(geteuid()) : run_user;
  const std::string account = own_run ? chown_user(geteuid()) : run_user;
  rt::Explanation row = access == Access::kRead ? rt::Explanation::kReadRefusedAsUser
                                                : rt::Explanation::kWriteRefusedAsUser;
  if (access == Access::kWrite && info.st_uid == geteuid()) {
    // Its owner may give itself write permission; else nothing it can change is in the way.
    if ((info.st_mode & S_IWUSR) != 0) return;
    row = rt::Explanation::kWriteRefusedAsOwner;
  }
  rt::fail(rt::kPathFileAccessError, std::strerror(err), row,
           {{"user", user},
            {"account", account},
            {"entry", path},
            {"owner", owner_name(info.st_uid)},
            {"mode", octal_mode(info.st_mode & 07777)}});
}

void judge_file_read(const RunWalks& walks, const WalkEnd& end) { judge_file(walks, end, true); }

WalkEnd walk_to_entry(const RunWalks& walks, std::string_view dos_name) {
  check_dos_name(dos_name);
  const DosRoute route = dos_route(dos_name);
  require_drive_directory(dos_name, route);
  const char* start = route.start.empty() ? "." : route.start.c_str();
  return judged(walks,
                Walk(walks, open_at(AT_FDCWD, start, O_PATH | O_DIRECTORY), route.start)
                    .walk(route.components),
                false);
}

WalkEnd walk_from(const RunWalks& walks, const Descriptor& dir, const std::string& dir_path,
                  std::string_view dos_name, std::optional<uid_t> run_user) {
  check_dos_name(dos_name);
  const DosRoute route = dos_route(dos_name);
  require_drive_directory(dos_name, route);
  Descriptor start =
      route.start.empty()
          ? Descriptor(retry_on_interrupt([&] { return ::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0); }))
          : open_at(AT_FDCWD, route.start.c_str(), O_PATH | O_DIRECTORY);
  return Walk(walks, std::move(start), route.start.empty() ? dir_path : route.start, WalkTo::kEntry,
              run_user)
      .walk(route.components);
}

WalkEnd walk_to_directory(const RunWalks& walks, std::string_view host_path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= host_path.size()) {
    const std::size_t slash = std::min(host_path.find('/', start), host_path.size());
    if (slash > start) components.emplace_back(host_path.substr(start, slash - start));
    start = slash + 1;
  }
  Walk walk(walks, open_at(AT_FDCWD, "/", O_PATH | O_DIRECTORY), "/", WalkTo::kDirectory);
  if (components.empty()) components.emplace_back(".");
  return walk.walk_host(components);
}

Descriptor opened_at_end(const RunWalks& walks, const WalkEnd& end, int access) {
  const std::string through_proc = descriptor_path(end.entry.get());
  Descriptor file(
      retry_on_interrupt([&] { return ::open(through_proc.c_str(), access | O_CLOEXEC); }));
  if (file.is_open()) return file;
  explain_refusal(walks.platform().user_name, errno, end.path(), end.info,
                  (access & O_ACCMODE) == O_RDONLY ? Access::kRead : Access::kWrite);
  if (errno != ENOENT) fail_for_errno();
  file = Descriptor(retry_on_interrupt([&] {
    return ::openat(end.dir.get(), end.name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }));
  if (!file.is_open()) fail_for_errno();
  const struct stat info = status_of(file);
  if (info.st_dev != end.info.st_dev || info.st_ino != end.info.st_ino) {
    rt::fail(rt::kPathFileAccessError, "the file was replaced while it was opened",
             rt::Explanation::kFileSwapped);
  }
  if (fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK) != 0) fail_for_errno();
  return file;
}

}  // namespace quilmb::system
