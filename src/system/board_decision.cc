/*
 * Decides from facts gathered beforehand which user a board runs as, or refuses with a reason and
 * a suggested remedy. decide_board_user settles a candidate from the owners and the named user,
 * looks it up in the user database, and then has foreign_writer go through the entries. For each
 * entry writers_of lists who may change it, and foreign tells whether that writer is somebody
 * other than root, the candidate or a trusted group. The first such writer refuses the board.
 * parse_acl turns the raw bytes of an ACL into entries of the kind writers_of reads.
 */
#include "system/board_decision.h"

#include <algorithm>

#include "rt/command_argument.h"

namespace quilmb::system {

namespace {

constexpr std::uint32_t kTypeBits = 0170000;
constexpr std::uint32_t kLinkType = 0120000;
constexpr std::uint32_t kSticky = 01000;
constexpr std::uint32_t kGroupWrite = 0020;
constexpr std::uint32_t kOtherWrite = 0002;
constexpr std::uint16_t kWritePerm = 2;
constexpr std::uint32_t kAclVersion = 2;

// Goes from the highest byte down, so the bytes 34 12 (hex) give 0x1234. The cast keeps a byte of
// 0x80 or more from being sign-extended where char is signed. The caller makes sure that at + size
// lies within bytes.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;)
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// A word of a suggested command: the commands are a POSIX shell's.
std::string word(std::string_view value) {
  return rt::command_argument(value, rt::CommandShell::kPosix);
}

// The whole type field is compared, since the types share bits: a regular file, 0100000, has one
// of the link's.
bool is_link(const EntryFacts& entry) { return (entry.mode & kTypeBits) == kLinkType; }

std::string user_name(Id id, const UserDatabase& database) {
  if (id == kRoot) return "root";
  const UserFacts user = database.user(id);
  return user.found ? user.name : "user " + std::to_string(id);
}

std::string group_name(Id id, const GroupFacts& group) {
  return group.name.empty() ? "group " + std::to_string(id) : "group " + group.name;
}

// The users but root and user who may act as the group; none means the
// group counts as theirs.
std::vector<Id> others_in(const GroupFacts& group, Id user) {
  std::vector<Id> others;
  for (const Id id : group.users) {
    // Root can write anyway and user is the one being judged for, so neither is an outsider. The
    // search drops repeats: with user 1000, the ids 0, 1000, 1001, 1001 give just 1001.
    if (id != kRoot && id != user && std::find(others.begin(), others.end(), id) == others.end()) {
      others.push_back(id);
    }
  }
  return others;
}

std::string names_of(const std::vector<Id>& ids, const UserDatabase& database) {
  std::string names;
  for (const Id id : ids) {
    if (!names.empty()) names += ", ";
    names += user_name(id, database);
  }
  return names;
}

// Gives nothing for a writer the board may have, else the reason and the command that would remove
// the writer's access.
std::optional<ForeignWriter> foreign(const Writer& writer, const EntryFacts& entry, Id user,
                                     std::optional<Id> trusted_group,
                                     const UserDatabase& database) {
  const std::string& file = entry.name;
  switch (writer.kind) {
    case Writer::Kind::kEveryone:
      return ForeignWriter{"everyone may write " + file, "chmod o-w " + word(file)};
    case Writer::Kind::kUser: {
      if (writer.id == kRoot || writer.id == user) return std::nullopt;
      const std::string who = user_name(writer.id, database);
      // An ACL entry can be taken away on its own; an owner can only be replaced.
      if (writer.by_acl) {
        return ForeignWriter{who + " may write " + file + " (ACL)",
                             "setfacl -x " + word("u:" + who) + " " + word(file)};
      }
      const std::string owner = user_name(user, database);
      return ForeignWriter{who + " owns " + file, "chown " + word(owner) + " " + word(file)};
    }
    case Writer::Kind::kGroup: {
      // An empty optional equals no id, so without a trusted group no group passes here.
      if (writer.id == trusted_group) return std::nullopt;
      const GroupFacts group = database.group(writer.id);
      const std::string name = group_name(writer.id, group);
      // Commands take the bare id of a nameless group, not the "group 1234" of the message.
      const std::string group_word = group.name.empty() ? std::to_string(writer.id) : group.name;
      const std::string todo =
          (writer.by_acl ? "setfacl -x " + word("g:" + group_word) + " " + word(file)
                         : "chmod g-w " + word(file)) +
          ", or trust the group: --trust-group=" + word(group_word);
      // This has to come before the members are looked at: an incomplete list without outsiders
      // proves nothing.
      if (!group.listed_in_full) {
        return ForeignWriter{
            name + " may write " + file + ", and the user database cannot say who is in it", todo};
      }
      // Even a group with no outsider in it now is refused if others can get in by one of these
      // ways.
      switch (group.open) {
        case GroupFacts::Open::kSecondEntry:
          return ForeignWriter{name + " may write " + file + ", and another group entry has its id",
                               todo};
        case GroupFacts::Open::kPassword:
          return ForeignWriter{
              name + " may write " + file + ", and its password lets whoever knows it join", todo};
        case GroupFacts::Open::kNo: break;
      }
      const std::vector<Id> others = others_in(group, user);
      // A group of just root and the user, such as a user's private group, gives nobody else
      // access.
      if (others.empty()) return std::nullopt;
      return ForeignWriter{name + " (" + names_of(others, database) + ") may write " + file, todo};
    }
  }
  return std::nullopt;
}

// Why owners are not taken as they are shown.
std::string not_vouched_for(Owners owners) {
  switch (owners) {
    case Owners::kFuse: return "this FUSE file system's owners are whatever its daemon answers";
    case Owners::kUsersMount:
      return "this file system was mounted by a user, whose image may name any owner";
    case Owners::kNetwork:
    case Owners::kVouchedFor: break;
  }
  return "this file system's owners are not vouched for by this host (NFS, CIFS)";
}

// The fields for the user stay at their defaults, so a refusal names nobody to become.
Decision refused(std::string reason, std::string todo, bool because_of_writers = false) {
  Decision decision;
  decision.outcome = Decision::Outcome::kRefuse;
  decision.reason = std::move(reason);
  decision.todo = std::move(todo);
  decision.because_of_writers = because_of_writers;
  return decision;
}

}  // namespace

// A version word of 4 bytes is followed by entries of 8: tag, permissions and id. So 28 bytes give
// three entries, 30 give nothing, and 4 give an empty list, which is not a failure. The size is
// tested against 4 first because the unsigned subtraction would wrap.
std::optional<std::vector<AclEntry>> parse_acl(std::string_view bytes) {
  if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0) return std::nullopt;
  if (little_endian(bytes, 0, 4) != kAclVersion) return std::nullopt;
  std::vector<AclEntry> entries;
  for (std::size_t at = 4; at < bytes.size(); at += 8) {
    entries.push_back({static_cast<std::uint16_t>(little_endian(bytes, at, 2)),
                       static_cast<std::uint16_t>(little_endian(bytes, at + 2, 2)),
                       little_endian(bytes, at + 4, 4)});
  }
  return entries;
}

// The owner is listed whatever the mode says, since an owner can change the mode.
std::vector<Writer> writers_of(const EntryFacts& entry) {
  std::vector<Writer> writers = {{Writer::Kind::kUser, entry.owner, false}};
  // The permission bits of a symbolic link grant nothing on Linux, where they usually read
  // rwxrwxrwx.
  if (is_link(entry)) return writers;
  // In a sticky directory write permission is not enough to rename or remove another's entry; that
  // takes the owner of the directory or of the entry. The group and other bits are therefore
  // passed over.
  if (entry.next_owner && (entry.mode & kSticky) != 0) {
    writers.push_back({Writer::Kind::kUser, *entry.next_owner, false});
    return writers;
  }
  const auto mask = std::find_if(entry.acl.begin(), entry.acl.end(),
                                 [](const AclEntry& e) { return e.tag == AclEntry::kMask; });
  // The mask caps named users and all groups: an entry with permissions 6 under a mask of 4 cannot
  // write. Without a mask nothing is capped.
  const bool mask_writes = mask == entry.acl.end() || (mask->perm & kWritePerm) != 0;
  bool group_obj_in_acl = false;
  for (const AclEntry& e : entry.acl) {
    const bool writes = (e.perm & kWritePerm) != 0 && mask_writes;
    if (e.tag == AclEntry::kGroupObj) {
      // Set even if the group cannot write, so that the mode's group bits, which show the mask
      // here, are not taken for the group's own further down.
      group_obj_in_acl = true;
      if (writes) writers.push_back({Writer::Kind::kGroup, entry.group, false});
    } else if (e.tag == AclEntry::kUser && writes) {
      writers.push_back({Writer::Kind::kUser, e.id, true});
    } else if (e.tag == AclEntry::kGroup && writes) {
      writers.push_back({Writer::Kind::kGroup, e.id, true});
    }
  }
  // Without an ACL the group bits are the group's; with one they are its mask.
  if (!group_obj_in_acl && (entry.mode & kGroupWrite) != 0) {
    writers.push_back({Writer::Kind::kGroup, entry.group, false});
  }
  // These bits mean the same with or without an ACL. The id is a filler that foreign does not read
  // for this kind.
  if ((entry.mode & kOtherWrite) != 0) writers.push_back({Writer::Kind::kEveryone, 0, false});
  return writers;
}

std::optional<ForeignWriter> foreign_writer(const std::vector<EntryFacts>& entries, Id user,
                                            std::optional<Id> trusted_group,
                                            const UserDatabase& database) {
  for (const EntryFacts& entry : entries) {
    for (const Writer& writer : writers_of(entry)) {
      if (auto found = foreign(writer, entry, user, trusted_group, database)) return found;
    }
  }
  return std::nullopt;
}

Decision decide_board_user(const BoardFacts& facts, const UserDatabase& database) {
  // A directory owned by root leaves the choice to the configuration's owner, and a missing
  // configuration then counts as root's.
  const Id owner =
      facts.directory_owner != kRoot ? facts.directory_owner : facts.config_owner.value_or(kRoot);
  const std::string board = facts.directory_owner != kRoot ? std::string("the board directory")
                            : owner != kRoot               ? std::string("QUILMB.CFG")
                                                           : std::string("the board");
  // Root's board that trusts a group is run as the user named for it.
  const bool named_for_group = owner == kRoot && facts.trusted_group.has_value();
  // Refuses both a missing user and one named as root, so the dereference below has a value.
  if (named_for_group && facts.named_user.value_or(kRoot) == kRoot) {
    return refused(
        "a board that trusts a group never runs as root, whose files its members would"
        " choose",
        "name the user it runs as: --user=NAME");
  }
  const Id candidate = named_for_group ? *facts.named_user : owner;
  // A named user confirms the owner and does not override it: root's board without a trusted group
  // is refused for --user of anyone else.
  if (facts.named_user && *facts.named_user != candidate) {
    const std::string named = user_name(*facts.named_user, database);
    return refused(board + " is " + user_name(candidate, database) + "'s, not " + named + "'s",
                   "chown " + named + " the board directory and QUILMB.CFG, or correct --user");
  }
  if (facts.owners != Owners::kVouchedFor && !facts.named_user) {
    return refused(not_vouched_for(facts.owners), "name the board's user: --user=NAME");
  }
  // For root this stays as it is: no database lookup is made, but the writers are still checked.
  Decision decision;
  if (candidate != kRoot) {
    const UserFacts user = database.user(candidate);
    const std::string todo =
        "give the board directory and QUILMB.CFG to a user the system knows, not nobody";
    // Asked before found, because a failed lookup does not show that the user is unknown.
    if (user.lookup_failed) return refused("the user database cannot be read", todo);
    if (!user.found) {
      return refused("user " + std::to_string(candidate) + " has no entry in the user database",
                     todo);
    }
    if (candidate == kNobodyId || user.name == "nobody") {
      return refused("nobody's files may be anyone's", todo);
    }
    decision = {Decision::Outcome::kBecome,
                candidate,
                user.group,
                user.name,
                "",
                "",
                false,
                named_for_group};
  }
  // Comes after the candidate is settled, since writers are judged against it.
  if (auto writer = foreign_writer(facts.entries, candidate, facts.trusted_group, database)) {
    return refused(std::move(writer->reason), std::move(writer->todo), true);
  }
  // Changes just the outcome, and last, so a foreign writer is refused first and the user's
  // details remain filled in.
  if (!facts.config_owner) {
    decision.outcome = Decision::Outcome::kConfigMissing;
  }
  return decision;
}

}  // namespace quilmb::system
