// Root's run becomes the board's user as cron becomes a crontab's: the
// groups, then the group, then the user, and a check that root is gone.
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "rt/error.h"
#include "system/identity.h"
#include "system/os_error.h"
#include "system/os_error_posix.h"
#include "system/safe_walk_linux.h"

namespace quilmb::system {

namespace {

[[noreturn]] void fail_for(int err) { fail_with_reason(rt::kPathFileAccessError, err); }

// The entry's own status, a link's and not its target's; none when missing.
std::optional<struct stat> entry_status(int dir, const std::string& name) {
  struct stat info;
  if (retry_on_interrupt([&] { return fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW); }) ==
      0) {
    return info;
  }
  if (errno != ENOENT) rt::about_file(name, [] { fail_for(errno); });
  return std::nullopt;
}

// The other user whose board it is, by the directory or else by the
// configuration's entry; none for a board of root's, or one of root's
// without a configuration.
std::optional<BoardUser> owner_of_board(std::string_view config_name) {
  const Descriptor here(
      retry_on_interrupt([] { return ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (!here.is_open()) fail_for(errno);
  struct stat dir;
  if (retry_on_interrupt([&] { return fstat(here.get(), &dir); }) != 0) fail_for(errno);
  if (dir.st_uid != 0) return BoardUser{true, dir.st_uid, dir.st_gid, "", "."};

  std::string name(config_name);
  std::optional<struct stat> entry = entry_status(here.get(), name);
  if (!entry) {
    const std::optional<std::string> match = entry_matching_case(here.get(), name);
    if (!match) return std::nullopt;
    name = *match;
    entry = entry_status(here.get(), name);
  }
  if (!entry || entry->st_uid == 0) return std::nullopt;
  return BoardUser{true, entry->st_uid, entry->st_gid, "", name};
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

void take_identity(BoardUser& user) {
  // The user's groups, as a login gives them; the entry or directory's
  // group alone for a user the system does not know.
  if (const passwd* entry = getpwuid(user.user)) {
    user.name = entry->pw_name;
    user.group = entry->pw_gid;
    if (initgroups(entry->pw_name, entry->pw_gid) != 0) fail_for(errno);
  } else {
    // A directory given to such a user keeps root's group unless it is
    // changed too: that group is not the user's to take.
    if (user.group == 0) {
      fail_with_reason(rt::kPathFileAccessError,
                       "a user the system does not know, of root's group");
    }
    const gid_t only = user.group;
    if (setgroups(1, &only) != 0) fail_for(errno);
  }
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

}  // namespace

BoardUser become_board_user(std::string_view config_name) {
  if (geteuid() != 0) return {};
  return rt::at_operation(rt::Operation::kBecomeBoardUser, 0, [&] {
    std::optional<BoardUser> owner =
        rt::about_file(".", [&] { return owner_of_board(config_name); });
    if (!owner) return BoardUser{};
    rt::about_file(owner->decided_by, [&] { take_identity(*owner); });
    return *owner;
  });
}

}  // namespace quilmb::system
