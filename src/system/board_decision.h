// Whom root's run on a board becomes, decided by who may write what the run
// reads: root's run stays root only where root alone may write the board's
// directory, the way to it and its configuration, and becomes the board's
// user only where root and that user alone may. The rule knows no system:
// the caller gives it what it found on the entries it opened and in the user
// database.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilmb::system {

using Id = std::uint32_t;

inline constexpr Id kRoot = 0;
// The anonymous user of network file systems and of the kernel's unmapped ids.
inline constexpr Id kNobodyId = 65534;

// The entries of a POSIX access ACL, as the system.posix_acl_access
// attribute holds them.
struct AclEntry {
  enum Tag : std::uint16_t {
    kUserObj = 0x01,
    kUser = 0x02,
    kGroupObj = 0x04,
    kGroup = 0x08,
    kMask = 0x10,
    kOther = 0x20
  };
  std::uint16_t tag = 0;
  std::uint16_t perm = 0;  // 4 read, 2 write, 1 execute
  Id id = 0;               // for kUser and kGroup
};

// The attribute's bytes (little-endian: a version 2 header, then entries of
// 8 bytes); none when they are not such an ACL.
std::optional<std::vector<AclEntry>> parse_acl(std::string_view bytes);

// A directory, link or file as the decision sees it.
struct EntryFacts {
  std::string name;  // as the explanation names it
  Id owner = 0;
  Id group = 0;
  std::uint32_t mode = 0;     // st_mode: the type bits and the permission bits
  std::vector<AclEntry> acl;  // empty where it has none beyond its mode
  // For a directory on the way to the board: the owner of the entry the way
  // takes out of it, whom a sticky directory lets alone replace that entry
  // besides the directory's owner.
  std::optional<Id> next_owner;
};

// One who may write an entry.
struct Writer {
  enum class Kind { kUser, kGroup, kEveryone } kind = Kind::kUser;
  Id id = 0;
  bool by_acl = false;  // an ACL entry grants it, not the mode bits
};

// Everyone who may write the entry: its owner (who may change its mode), the
// group and everyone else by the mode bits, named users and groups of its
// ACL (its mask applied). A link's owner may only remove it, as its
// directory's writers may; a directory on the way counts only those who may
// replace the entry the way takes.
std::vector<Writer> writers_of(const EntryFacts& entry);

// What the user database says of a group: every user who may act as it, its
// members and the users whose primary group it is, through every entry of
// its id.
struct GroupFacts {
  bool listed_in_full = false;  // false: the database could not be read through
  std::string name;             // empty when the group has none
  std::vector<Id> users;
  // Why users beyond those listed may act as it: a second entry gives its
  // id another name, whose members a lookup by id never sees; or a password
  // (gshadow's or the group entry's own) lets whoever knows it join.
  enum class Open { kNo, kSecondEntry, kPassword } open = Open::kNo;
};

struct UserFacts {
  bool lookup_failed = false;  // the database did not answer (no entry is not a failure)
  bool found = false;
  std::string name;
  Id group = 0;  // the primary group
};

struct UserDatabase {
  std::function<UserFacts(Id)> user;
  std::function<GroupFacts(Id)> group;
};

// What a file system's owners are worth: on a CIFS or SMB share mounted
// without uid=, or over NFS, a file's owner is whatever the server or a
// client's root made it; on FUSE whatever the mounting user's daemon
// answers; on a user's own mount (udisks, fstab's user and users) whatever
// the image that user made holds. Only a local file system that root
// mounted vouches for them.
enum class Owners { kVouchedFor, kNetwork, kFuse, kUsersMount };

struct BoardFacts {
  Owners owners = Owners::kVouchedFor;
  // The ways to the directory, the directory, and its configuration's link
  // and file when they exist, each with what stands on its way.
  std::vector<EntryFacts> entries;
  Id directory_owner = 0;
  std::optional<Id> config_owner;   // the entry's own, a link's; none when missing
  std::optional<Id> trusted_group;  // --trust-group
  std::optional<Id> named_user;     // --user
};

struct Decision {
  enum class Outcome { kStayRoot, kBecome, kRefuse, kConfigMissing } outcome = Outcome::kStayRoot;
  Id user = 0;   // kBecome: whom
  Id group = 0;  // its primary group
  std::string user_name;
  std::string reason;  // kRefuse: who else may write what, or why the owner is not taken
  std::string todo;    // kRefuse: what to do
  bool because_of_writers = false;  // kRefuse: the reason is another who may write
  bool named = false;               // kBecome: the user --user named for root's board
};

// The candidate is the directory's owner, or in a directory of root's the
// configuration's (a link's own); root when both are root's. The named
// user must be it; where owners are not vouched for, a named user is
// needed. A trusted group's board never stays root, whose bulletin paths
// its members would choose: where the candidate is root it needs a named
// user, who becomes the candidate. The candidate must be a user the
// database knows, not nobody; and every writer of every entry must be
// root, the candidate, the trusted group, or a group no other user may act
// as. A configuration missing after all that is kConfigMissing: nobody
// reads it.
Decision decide_board_user(const BoardFacts& facts, const UserDatabase& database);

// The first writer of the entries other than root, user and the trusted
// group, worded for the explanation (reason and todo); none when there is
// none. The rule of decide_board_user, for what root's run opens later.
struct ForeignWriter {
  std::string reason;
  std::string todo;
};
std::optional<ForeignWriter> foreign_writer(const std::vector<EntryFacts>& entries, Id user,
                                            std::optional<Id> trusted_group,
                                            const UserDatabase& database);

}  // namespace quilmb::system
