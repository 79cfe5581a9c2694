// The system's own tables read as text: the kernel's mount table, the table
// of mounts that libmount keeps for what the kernel does not hold (who
// mounted it), and the name service's sources of users and groups. Each is
// a pure rule of its text, so that the decision of root's run can be
// tested on any table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "system/board_decision.h"

namespace quilmb::system {

// A line of /proc/self/mountinfo, its escapes (\040 for a blank) undone.
struct MountEntry {
  std::string point;  // where it is mounted
  std::string type;   // the file system type, "fuse.sshfs" and the like
};

// The entry of the mount with the id in mountinfo's text; none where no
// line has it.
std::optional<MountEntry> mount_with_id(std::string_view mountinfo, std::uint64_t id);

// Whether /run/mount/utab's text says a user mounted what is at point:
// options user, users, user=NAME, owner or group (fstab's mounts that any
// user may make), or uhelper= (udisks' mounts, made for a user).
bool mounted_for_a_user(std::string_view utab, std::string_view point);

// What the owners on a file system are worth, by its statfs magic number,
// its mount entry (none where the mount table could not say) and utab's
// text.
Owners owners_on(std::uint32_t magic, const std::optional<MountEntry>& mount,
                 std::string_view utab);

// Whether the name service lists every user and group, by nsswitch.conf's
// text: only files, compat and systemd list all of theirs; a directory
// service (sss, ldap, winbind, nis) may answer for a user it never lists,
// so that a group's users cannot be known in full. No line for a database
// is glibc's default, files.
bool lists_every_user_and_group(std::string_view nsswitch_conf);

}  // namespace quilmb::system
