// Root's run decides on what it opened, then becomes the board's user as
// cron becomes a crontab's: the groups, then the group, then the user, and
// a check that root is gone; and reaches the board again as that user.
#include <fcntl.h>
#include <grp.h>
#include <gshadow.h>
#include <linux/capability.h>
#include <linux/stat.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "rt/error.h"
#include "system/board_decision.h"
#include "system/identity.h"
#include "system/os_error.h"
#include "system/os_error_posix.h"
#include "system/safe_walk_linux.h"
#include "system/system_tables.h"

namespace quilmb::system {

namespace {

[[noreturn]] void fail_for(int err) { fail_with_reason(rt::kPathFileAccessError, err); }

[[noreturn]] void fail_refused(const std::string& reason, const std::string& todo,
                               rt::Explanation explanation) {
  rt::RunError error(rt::kPathFileAccessError);
  error.because(reason).explained_as(explanation, {{"todo", todo}});
  throw error;
}

[[noreturn]] void fail_swapped(const std::string& what) {
  rt::RunError error(rt::kPathFileAccessError);
  error.because(what + " was replaced while the run decided on it")
      .explained_as(rt::Explanation::kFileSwapped);
  throw error;
}

// An entry of the user database by a reentrant lookup, lookup(entry,
// buffer, size, &found), its buffer grown until the entry fits; err is the
// lookup's own report (0, or an errno value).
template <typename Entry>
struct LookedUp {
  Entry entry{};
  std::vector<char> buffer;
  Entry* found = nullptr;
  int err = 0;
};

template <typename Entry, typename Lookup>
void look_up(LookedUp<Entry>& result, Lookup&& lookup) {
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  result.buffer.resize(size > 0 ? static_cast<std::size_t>(size) * 4 : 65536);
  while ((result.err = lookup(&result.entry, result.buffer.data(), result.buffer.size(),
                              &result.found)) == ERANGE) {
    result.buffer.resize(result.buffer.size() * 2);
  }
}

// No entry is no failure: the lookups report it as ENOENT or ESRCH too.
bool lookup_failed(int err) { return err != 0 && err != ENOENT && err != ESRCH; }

UserFacts user_facts(Id id) {
  LookedUp<passwd> user;
  look_up(user, [&](passwd* e, char* b, std::size_t n, passwd** f) {
    return getpwuid_r(id, e, b, n, f);
  });
  UserFacts facts;
  facts.lookup_failed = lookup_failed(user.err);
  if (user.found == nullptr) return facts;
  facts.found = true;
  facts.name = user.found->pw_name;
  facts.group = user.found->pw_gid;
  return facts;
}

std::optional<Id> uid_of(const char* name) {
  LookedUp<passwd> user;
  look_up(user, [&](passwd* e, char* b, std::size_t n, passwd** f) {
    return getpwnam_r(name, e, b, n, f);
  });
  if (user.found == nullptr) return std::nullopt;
  return user.found->pw_uid;
}

// A group password, in gshadow or the group entry itself: empty, or begun by
// '!' or '*', is none; "x" in the group entry sends to gshadow.
bool is_password(const char* text, bool in_group_entry) {
  const std::string_view password = text != nullptr ? text : "";
  if (in_group_entry && password == "x") return false;
  return !password.empty() && !password.starts_with('!') && !password.starts_with('*');
}

// The whole of a small system file; empty where it cannot be read.
std::string text_of(const char* path) {
  const Descriptor file(retry_on_interrupt([&] { return ::open(path, O_RDONLY | O_CLOEXEC); }));
  std::string text;
  if (!file.is_open()) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got =
        retry_on_interrupt([&] { return ::read(file.get(), buffer, sizeof buffer); });
    if (got <= 0) return got == 0 ? text : std::string();
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// Each entry of a database as its enumeration (open, next, close) gives
// it; false where the enumeration stopped short of its end.
template <typename Entry, typename Visit>
bool every_entry(void (*open)(), Entry* (*next)(), void (*close)(), Visit&& visit) {
  open();
  for (;;) {
    errno = 0;
    const Entry* entry = next();
    if (entry == nullptr) {
      const bool to_the_end = errno == 0 || errno == ENOENT;
      close();
      return to_the_end;
    }
    visit(*entry);
  }
}

// Every entry of the group database with the id, enumerated: getgrgid
// gives only the first, and a second name on the same id may have members
// of its own. Then gshadow's password, administrators (who may add
// anyone) and members of each name, and the users whose primary group it
// is. The database is known to be listed in full only where the name
// service's sources all enumerate (nsswitch.conf: files, compat, systemd),
// every enumeration ran to its end, every member has an entry, and the
// group found by its id was among those enumerated: sssd's default, for
// one, answers for entries it never lists.
GroupFacts group_facts(Id id) {
  GroupFacts facts;
  bool listed = lists_every_user_and_group(text_of("/etc/nsswitch.conf"));
  std::vector<std::string> names, members;
  listed = every_entry(setgrent, getgrent, endgrent,
                       [&](const group& entry) {
                         if (entry.gr_gid != id) return;
                         names.emplace_back(entry.gr_name);
                         if (is_password(entry.gr_passwd, true))
                           facts.open = GroupFacts::Open::kPassword;
                         for (char** member = entry.gr_mem; *member != nullptr; ++member) {
                           members.emplace_back(*member);
                         }
                       }) &&
           listed;
  if (names.empty()) {
    LookedUp<group> looked;
    look_up(looked, [&](group* e, char* b, std::size_t n, group** f) {
      return getgrgid_r(id, e, b, n, f);
    });
    if (lookup_failed(looked.err) || looked.found != nullptr) listed = false;
  }
  if (!names.empty()) facts.name = names.front();
  if (names.size() > 1) facts.open = GroupFacts::Open::kSecondEntry;
  for (const std::string& name : names) {
    LookedUp<sgrp> shadow;
    look_up(shadow, [&](sgrp* e, char* b, std::size_t n, sgrp** f) {
      return getsgnam_r(name.c_str(), e, b, n, f);
    });
    // Root reads gshadow; a system without one has no group passwords.
    if (lookup_failed(shadow.err)) listed = false;
    if (shadow.found == nullptr) continue;
    if (is_password(shadow.found->sg_passwd, false) && facts.open == GroupFacts::Open::kNo) {
      facts.open = GroupFacts::Open::kPassword;
    }
    for (char** const* list : {&shadow.found->sg_adm, &shadow.found->sg_mem}) {
      for (char** member = *list; member != nullptr && *member != nullptr; ++member) {
        members.emplace_back(*member);
      }
    }
  }
  for (const std::string& member : members) {
    if (const std::optional<Id> uid = uid_of(member.c_str())) {
      facts.users.push_back(*uid);
    } else {
      listed = false;
    }
  }
  // The users whose primary group it is, the database listed through.
  listed = every_entry(setpwent, getpwent, endpwent,
                       [&](const passwd& user) {
                         if (user.pw_gid == id) facts.users.push_back(user.pw_uid);
                       }) &&
           listed;
  facts.listed_in_full = listed;
  return facts;
}

const UserDatabase& system_database() {
  static const UserDatabase database{user_facts, group_facts};
  return database;
}

EntryFacts facts_of(const std::string& name, const struct stat& info, const std::string& acl,
                    std::optional<uid_t> next_owner) {
  EntryFacts facts{name, info.st_uid, info.st_gid, info.st_mode, {}, next_owner};
  if (!acl.empty()) {
    const auto entries = parse_acl(acl);
    // An ACL this run cannot read may grant anyone anything.
    if (!entries) fail_with_reason(rt::kPathFileAccessError, "an access ACL of an unknown form");
    facts.acl = *entries;
  }
  return facts;
}

void add_passed(std::vector<EntryFacts>& entries, const std::vector<PassedEntry>& passed) {
  for (const PassedEntry& entry : passed) {
    entries.push_back(facts_of(entry.path, entry.info, entry.acl, entry.next_owner));
  }
}

std::string acl_of_entry(int fd, const struct stat& info) {
  return (info.st_mode & S_IWGRP) != 0 && !S_ISLNK(info.st_mode) ? access_acl_of(fd) : "";
}

// What the owners on the file system of fd are worth: by its type, and by
// who mounted it, as the kernel's mount table and libmount's utab say. A
// mount the table does not show (no /proc) is judged by its type alone.
Owners owners_at(int fd) {
  struct statfs info;
  if (retry_on_interrupt([&] { return fstatfs(fd, &info); }) != 0) fail_for(errno);
  std::optional<MountEntry> mount;
  struct statx mount_id;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &mount_id) == 0 &&
      (mount_id.stx_mask & STATX_MNT_ID) != 0) {
    mount = mount_with_id(text_of("/proc/self/mountinfo"), mount_id.stx_mnt_id);
  }
  return owners_on(static_cast<std::uint32_t>(info.f_type), mount, text_of("/run/mount/utab"));
}

// The board directory's host path, absolute.
std::string board_path(const cli::BoardPlace& place) {
  if (place.directory.starts_with('/')) return place.directory;
  std::string here(PATH_MAX, '\0');
  while (getcwd(here.data(), here.size()) == nullptr) {
    if (errno != ERANGE) fail_for(errno);
    here.resize(here.size() * 2);
  }
  here.resize(here.find('\0'));
  if (place.directory.empty()) return here;
  return here + (here.ends_with('/') ? "" : "/") + place.directory;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The board's directory reached by its path, as the run's user.
WalkEnd reach_directory(const RunWalks& walks, const std::string& path) {
  return rt::at_operation(rt::Operation::kEnterBoard, 0, [&] {
    return rt::about_file(path, [&] { return walk_to_directory(walks, path); });
  });
}

// The configuration as the run's user finds it from the board's directory:
// its steps as the board's user's (that user's directory may hold root's
// file, and that user's link lead to it).
WalkEnd reach_config(const RunWalks& walks, const Descriptor& board, std::string_view config_name) {
  return walk_from(walks, board, "", config_name, std::nullopt);
}

// Whether any capability is left, in the effective or the permitted set.
bool keeps_a_capability() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return true;
  for (const auto& set : data) {
    if (set.effective != 0 || set.permitted != 0) return true;
  }
  return false;
}

// The user's groups, as a login gives them, then the group and the user.
void take_identity(const BoardUser& user) {
  if (initgroups(user.name.c_str(), user.group) != 0) fail_for(errno);
  if (setresgid(user.group, user.group, user.group) != 0) fail_for(errno);
  if (setresuid(user.user, user.user, user.user) != 0) fail_for(errno);

  uid_t real_user, effective_user, saved_user;
  gid_t real_group, effective_group, saved_group;
  const bool became = getresuid(&real_user, &effective_user, &saved_user) == 0 &&
                      getresgid(&real_group, &effective_group, &saved_group) == 0 &&
                      real_user == user.user && effective_user == user.user &&
                      saved_user == user.user && real_group == user.group &&
                      effective_group == user.group && saved_group == user.group;
  if (!became) fail_with_reason(rt::kPathFileAccessError, "the user did not change");
  if (setuid(0) == 0 || keeps_a_capability()) {
    fail_with_reason(rt::kPathFileAccessError, "root could be regained");
  }
}

void enter(const Descriptor& dir) {
  if (retry_on_interrupt([&] { return fchdir(dir.get()); }) != 0) fail_for(errno);
}

// The board as the sysop gave it, for the lines that name it: -C's path, or
// the directory the run started in.
std::string board_as_given(const cli::BoardPlace& place) {
  return place.directory.empty() ? board_path(place) : place.directory;
}

// What root's run opened, and what the decision takes from it.
struct Opened {
  std::string path;
  WalkEnd board;
  WalkEnd config;
  BoardFacts facts;
};

// The group (--trust-group) or user (--user) the command line names, none
// when it names none; a name the user database lacks is refused.
std::optional<Id> named(const std::string& name, bool is_group) {
  if (name.empty()) return std::nullopt;
  std::optional<Id> id;
  if (is_group) {
    LookedUp<group> looked;
    look_up(looked, [&](group* e, char* b, std::size_t n, group** f) {
      return getgrnam_r(name.c_str(), e, b, n, f);
    });
    if (looked.found != nullptr) id = looked.found->gr_gid;
  } else {
    id = uid_of(name.c_str());
  }
  if (!id) {
    fail_refused((is_group ? "no group " : "no user ") + name + " in the user database",
                 std::string("correct --") + (is_group ? "trust-group" : "user"),
                 rt::Explanation::kBoardRefused);
  }
  return id;
}

Opened open_board(const cli::BoardPlace& place, std::string_view config_name,
                  const RunWalks& walks) {
  Opened opened;
  opened.path = board_path(place);
  opened.board = reach_directory(walks, opened.path);
  if (place.directory.empty()) {
    // The directory the run started in, and no other of that name.
    struct stat here;
    if (retry_on_interrupt([&] { return ::stat(".", &here); }) != 0) fail_for(errno);
    if (!same_file(here, opened.board.dir_info)) fail_swapped(opened.path);
  }
  // Failing as the configuration's opening does.
  opened.config = rt::in_stage(rt::Stage::kConfig, [&] {
    return opening(config_name, [&] { return reach_config(walks, opened.board.dir, config_name); });
  });

  BoardFacts& facts = opened.facts;
  add_passed(facts.entries, opened.board.passed);
  facts.entries.push_back(facts_of(opened.path, opened.board.dir_info,
                                   acl_of_entry(opened.board.dir.get(), opened.board.dir_info),
                                   std::nullopt));
  add_passed(facts.entries, opened.config.passed);
  Owners owners = owners_at(opened.board.dir.get());
  if (opened.config.exists) {
    facts.entries.push_back(facts_of(opened.config.path(), opened.config.info,
                                     acl_of_entry(opened.config.entry.get(), opened.config.info),
                                     std::nullopt));
    facts.config_owner = opened.config.first_owner;
    if (owners == Owners::kVouchedFor) owners = owners_at(opened.config.entry.get());
  }
  facts.owners = owners;
  facts.directory_owner = opened.board.dir_info.st_uid;
  facts.trusted_group = named(place.trust_group, true);
  facts.named_user = named(place.user, false);
  return opened;
}

// What root's run that stays root opens later is judged as the board was.
void judge_later_walks(RunWalks& walks, std::optional<Id> trusted_group) {
  walks.platform().judge = [trusted_group](const WalkEnd& end, bool entry_read) {
    std::vector<EntryFacts> entries;
    add_passed(entries, end.passed);
    // The directory the file is in or is made in, whoever may write it.
    entries.push_back(facts_of(end.dir_path.empty() ? "." : end.dir_path, end.dir_info,
                               acl_of_entry(end.dir.get(), end.dir_info), std::nullopt));
    if (entry_read && end.exists) {
      entries.push_back(
          facts_of(end.path(), end.info, acl_of_entry(end.entry.get(), end.info), std::nullopt));
    }
    if (auto writer = foreign_writer(entries, kRoot, trusted_group, system_database())) {
      fail_refused(writer->reason, writer->todo, rt::Explanation::kOthersMayWrite);
    }
  };
}

// Root's run after the decision to become user: as that user, the board
// and its configuration reached again, and required to be the ones judged.
EnteredBoard become(const Decision& decision, Opened& opened, const cli::BoardPlace& place,
                    std::string_view config_name, RunWalks& walks) {
  BoardUser user;
  user.became = true;
  user.user = decision.user;
  user.group = decision.group;
  user.name = decision.user_name;
  user.named = decision.named;
  user.decided_by =
      opened.facts.directory_owner != kRoot || decision.named ? "." : std::string(config_name);
  rt::about_file(user.decided_by == "." ? board_as_given(place) : user.decided_by,
                 [&] { take_identity(user); });
  // What root listed is not the user's to see; the run's watcher stays.
  {
    const RunWalks::Platform& shared = walks.platform();
    const std::lock_guard<std::mutex> hold(shared.listings_lock);
    shared.listings.clear();
  }
  walks.platform().user_name = user.name;
  WalkEnd board = reach_directory(walks, opened.path);
  if (!same_file(board.dir_info, opened.board.dir_info)) fail_swapped(opened.path);
  enter(board.dir);
  // Reached when the configuration is read, as its opening.
  auto here = std::make_shared<Descriptor>(std::move(board.dir));
  const struct stat judged = opened.config.info;
  const std::string name(config_name);
  const RunWalks* users_walks = &walks;  // the run's, which outlive its configuration's read
  return {user, found_file([here, judged, name, users_walks] {
            WalkEnd config = reach_config(*users_walks, *here, name);
            if (!config.exists || !same_file(config.info, judged)) fail_swapped(name);
            return config;
          })};
}

EnteredBoard enter_as_root(const cli::BoardPlace& place, std::string_view config_name,
                           RunWalks& walks) {
  Opened opened = open_board(place, config_name, walks);
  const Decision decision = decide_board_user(opened.facts, system_database());
  switch (decision.outcome) {
    case Decision::Outcome::kRefuse:
      fail_refused(decision.reason, decision.todo,
                   decision.because_of_writers ? rt::Explanation::kOthersMayWrite
                                               : rt::Explanation::kBoardRefused);
    case Decision::Outcome::kBecome: return become(decision, opened, place, config_name, walks);
    case Decision::Outcome::kStayRoot: judge_later_walks(walks, opened.facts.trusted_group); break;
    case Decision::Outcome::kConfigMissing: break;
  }
  enter(opened.board.dir);
  BoardUser user;
  user.decided = decision.outcome != Decision::Outcome::kConfigMissing;
  return {user, found_file(std::move(opened.config))};
}

}  // namespace

bool may_become_board_user() { return geteuid() == 0; }

EnteredBoard enter_board(const cli::BoardPlace& place, std::string_view config_name,
                         RunWalks& walks) {
  return rt::at_operation(rt::Operation::kBecomeBoardUser, 0, [&] {
    if (may_become_board_user())
      return rt::about_file(board_as_given(place),
                            [&] { return enter_as_root(place, config_name, walks); });
    if (!place.directory.empty()) enter(reach_directory(walks, board_path(place)).dir);
    return EnteredBoard{};
  });
}

}  // namespace quilmb::system
