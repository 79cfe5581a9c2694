/*
 * Feeds the board decision with invented owners, modes, ACL entries and database answers and
 * checks what comes back: staying root, becoming a user, a refusal with its wording, or a missing
 * configuration. Two small builders make the entries and the board around them, and a stand-alone
 * user database answers from fixed maps. A table of cases goes through decide_board_user in one
 * loop; two further tests call writers_of, foreign_writer and parse_acl directly. All facts are
 * values in memory, so neither the host's files nor its accounts affect a result.
 */
#include "system/board_decision.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quilmb::system {
namespace {

constexpr Id kSysop = 1001;     // the board's user
constexpr Id kAlice = 1002;     // another user
constexpr Id kBbs = 2000;       // a group sysop and alice share
constexpr Id kTwice = 2001;     // sysop's alone, but a second entry has its id
constexpr Id kShadowed = 2002;  // sysop's alone, but with a password
// The same number as kSysop; user ids and group ids are looked up in separate maps below, so the
// two do not collide.
constexpr Id kPrivate = 1001;   // sysop's own group
constexpr Id kUnknown = 4242;

// The type bits of st_mode in octal: directory, regular file and symbolic link. Tests or them with
// the permission bits, so a directory with 0755 has the mode 0040755.
constexpr std::uint32_t kDir = 0040000;
constexpr std::uint32_t kFile = 0100000;
constexpr std::uint32_t kLink = 0120000;

// sysop in a group of its own and in bbs with alice, and alone in twice
// and shadowed, which others may act as all the same; alice's group is
// alice's; nobody; 4242 has no entry.
UserDatabase test_database(bool groups_listed = true, bool users_answer = true) {
  // Both lambdas capture the flags by copy because they are called after this function has
  // returned, when a reference to a parameter would dangle.
  UserDatabase database;
  database.user = [=](Id id) {
    static const std::map<Id, UserFacts> users = {
        {kSysop, {false, true, "sysop", kPrivate}},
        {kAlice, {false, true, "alice", kAlice}},
        {kNobodyId, {false, true, "nobody", kNobodyId}},
    };
    // A failed lookup is lookup_failed set and found clear. It differs from the default UserFacts
    // returned below for an unknown id, where the database did answer and has no such user; the
    // two lead to different refusals.
    if (!users_answer) return UserFacts{true, false, "", 0};
    const auto it = users.find(id);
    return it == users.end() ? UserFacts{} : it->second;
  };
  database.group = [=](Id id) {
    // Rows without a fourth value take Open::kNo from the member's default. Only twice and
    // shadowed set it, so their single listed user, sysop, is not taken for the whole group.
    static const std::map<Id, GroupFacts> groups = {
        {0, {true, "root", {0}}},
        {kPrivate, {true, "sysop", {kSysop}}},
        {kAlice, {true, "alice", {kAlice}}},
        {kBbs, {true, "bbs", {kSysop, kAlice}}},
        {kTwice, {true, "twice", {kSysop}, GroupFacts::Open::kSecondEntry}},
        {kShadowed, {true, "shadowed", {kSysop}, GroupFacts::Open::kPassword}},
    };
    const auto it = groups.find(id);
    GroupFacts facts = it == groups.end() ? GroupFacts{true, "", {}} : it->second;
    // Set after the lookup, so it overrides the true written in the rows and also covers a group
    // without an entry. With groups_listed false, even sysop's private group comes back as not
    // listed in full.
    facts.listed_in_full = groups_listed;
    return facts;
  };
  return database;
}

// Leaves next_owner empty, which makes the entry the board's directory, a link or a file. A test
// that wants a directory on the way sets next_owner afterwards, as board does for /srv.
EntryFacts entry(std::string name, Id owner, Id group, std::uint32_t mode,
                 std::vector<AclEntry> acl = {}) {
  return {std::move(name), owner, group, mode, std::move(acl), std::nullopt};
}

// A board: /srv (root's, 0755), the directory, and QUILMB.CFG.
BoardFacts board(EntryFacts dir, std::optional<EntryFacts> config,
                 std::optional<EntryFacts> link = std::nullopt) {
  BoardFacts facts;
  EntryFacts srv = entry("/srv", 0, 0, kDir | 0755);
  // The way takes the board's directory out of /srv, so its owner is the next owner. It would
  // count if /srv were sticky and open to others; at 0755 only root may write there.
  srv.next_owner = dir.owner;
  facts.entries = {srv, dir};
  facts.directory_owner = dir.owner;
  // With a link, config_owner is the link's owner and the file's owner must not replace it, hence
  // the check further down. For root's link to sysop's file config_owner stays 0, so root is the
  // candidate, and the file, still among the entries, is refused as sysop's.
  if (link) {
    facts.entries.push_back(*link);
    facts.config_owner = link->owner;
  }
  if (config) {
    facts.entries.push_back(*config);
    if (!link) facts.config_owner = config->owner;
  }
  return facts;
}

using Outcome = Decision::Outcome;

// Each row changes one or a few facts of a plain board and names the outcome. The candidate comes
// from the directory's owner, or from the configuration's when the directory is root's; then any
// other writer among the entries leads to a refusal.
TEST(BoardDecision, WhoMayWriteDecidesRootUserOrRefusal) {
  const EntryFacts roots_dir = entry("/srv/bbs", 0, 0, kDir | 0755);
  // The modes 0775 here and 0664 below let group sysop write, which passes only because the
  // database lists sysop as its sole user. The same entries are refused in the row where the
  // database cannot list groups.
  const EntryFacts sysops_dir = entry("/srv/bbs", kSysop, kPrivate, kDir | 0775);
  const EntryFacts roots_config = entry("QUILMB.CFG", 0, 0, kFile | 0644);
  const EntryFacts sysops_config = entry("QUILMB.CFG", kSysop, kPrivate, kFile | 0664);
  const AclEntry alice_writes{AclEntry::kUser, 6, kAlice};
  const std::vector<AclEntry> acl_for_alice = {{AclEntry::kUserObj, 6, 0},
                                               alice_writes,
                                               {AclEntry::kGroupObj, 4, 0},
                                               {AclEntry::kMask, 6, 0},
                                               {AclEntry::kOther, 4, 0}};
  std::vector<AclEntry> masked = acl_for_alice;
  // Index 3 is the kMask entry. Alice's own entry keeps 6, but 6 and 4 leave 4, read without
  // write, so she is no longer a writer and the board stays root's.
  masked[3].perm = 4;  // the mask takes alice's write away
  const struct Case {
    std::string what;
    BoardFacts facts;
    Outcome outcome;
    Id user = 0;
    std::string reason = "";
    std::string todo = "";
    std::optional<Id> trusted = std::nullopt;
    std::optional<Id> named = std::nullopt;
    Owners owners = Owners::kVouchedFor;
    bool groups_listed = true;
    bool users_answer = true;
  } cases[] = {
      {"root's alone", board(roots_dir, roots_config), Outcome::kStayRoot},
      {"root's, QUILMB.CFG missing", board(roots_dir, std::nullopt), Outcome::kConfigMissing},
      {"sysop's, its private group", board(sysops_dir, sysops_config), Outcome::kBecome, kSysop},
      {"sysop's, QUILMB.CFG missing", board(sysops_dir, std::nullopt), Outcome::kConfigMissing},
      {"root's directory, sysop's QUILMB.CFG", board(roots_dir, sysops_config), Outcome::kBecome,
       kSysop},
      {"sysop's link in root's directory to root's file",
       board(roots_dir, roots_config, entry("QUILMB.CFG", kSysop, kPrivate, kLink | 0777)),
       Outcome::kBecome, kSysop},
      {"root's link to sysop's file",
       board(roots_dir, entry("sysop.cfg", kSysop, kPrivate, kFile | 0644),
             entry("QUILMB.CFG", 0, 0, kLink | 0777)),
       Outcome::kRefuse, 0, "sysop owns sysop.cfg", "chown root sysop.cfg"},
      {"root's QUILMB.CFG that group bbs may write",
       board(roots_dir, entry("QUILMB.CFG", 0, kBbs, kFile | 0664)), Outcome::kRefuse, 0,
       "group bbs (sysop, alice) may write QUILMB.CFG",
       "chmod g-w QUILMB.CFG, or trust the group: --trust-group=bbs"},
      {"the same, bbs trusted", board(roots_dir, entry("QUILMB.CFG", 0, kBbs, kFile | 0664)),
       Outcome::kRefuse, 0,
       "a board that trusts a group never runs as root, whose files its members would choose",
       "name the user it runs as: --user=NAME", kBbs},
      {"the same, bbs trusted, --user=root",
       board(roots_dir, entry("QUILMB.CFG", 0, kBbs, kFile | 0664)), Outcome::kRefuse, 0,
       "a board that trusts a group never runs as root, whose files its members would choose", "",
       kBbs, kRoot},
      {"the same, bbs trusted, --user=sysop",
       board(roots_dir, entry("QUILMB.CFG", 0, kBbs, kFile | 0664)), Outcome::kBecome, kSysop, "",
       "", kBbs, kSysop},
      {"root's alone, a group trusted, --user=sysop", board(roots_dir, roots_config),
       Outcome::kBecome, kSysop, "", "", kBbs, kSysop},
      {"sysop's directory, bbs trusted",
       board(entry("/srv/bbs", kSysop, kBbs, kDir | 0775), sysops_config), Outcome::kBecome, kSysop,
       "", "", kBbs},
      {"sysop's directory that a group of a second entry may write",
       board(entry("/srv/bbs", kSysop, kTwice, kDir | 0775), sysops_config), Outcome::kRefuse, 0,
       "group twice may write /srv/bbs, and another group entry has its id",
       "chmod g-w /srv/bbs, or trust the group: --trust-group=twice"},
      {"sysop's directory that a group with a password may write",
       board(entry("/srv/bbs", kSysop, kShadowed, kDir | 0775), sysops_config), Outcome::kRefuse, 0,
       "group shadowed may write /srv/bbs, and its password lets whoever knows it join",
       "chmod g-w /srv/bbs, or trust the group: --trust-group=shadowed"},
      {"sysop's directory that bbs may write",
       board(entry("/srv/bbs", kSysop, kBbs, kDir | 0775), sysops_config), Outcome::kRefuse, kSysop,
       "group bbs (alice) may write /srv/bbs",
       "chmod g-w /srv/bbs, or trust the group: --trust-group=bbs"},
      {"a private group while the database cannot be listed", board(sysops_dir, sysops_config),
       Outcome::kRefuse, 0,
       "group sysop may write /srv/bbs, and the user database cannot say who is in it",
       "chmod g-w /srv/bbs, or trust the group: --trust-group=sysop", std::nullopt, std::nullopt,
       Owners::kVouchedFor, false},
      {"a QUILMB.CFG everyone may write",
       board(sysops_dir, entry("QUILMB.CFG", kSysop, kPrivate, kFile | 0666)), Outcome::kRefuse, 0,
       "everyone may write QUILMB.CFG", "chmod o-w QUILMB.CFG"},
      // The path is one word of the command, whatever it holds.
      {"a board everyone may write, named to run code",
       board(entry("/srv/b $(touch X) 'q'", kSysop, kPrivate, kDir | 0777), sysops_config),
       Outcome::kRefuse, 0, "everyone may write /srv/b $(touch X) 'q'",
       "chmod o-w '/srv/b $(touch X) '\\''q'\\'''"},
      {"a sticky directory everyone may write",
       board(entry("/srv/bbs", 0, 0, kDir | 01777), roots_config), Outcome::kRefuse, 0,
       "everyone may write /srv/bbs", "chmod o-w /srv/bbs"},
      {"an ACL entry that lets alice write",
       board(roots_dir, entry("QUILMB.CFG", 0, 0, kFile | 0664, acl_for_alice)), Outcome::kRefuse,
       0, "alice may write QUILMB.CFG (ACL)", "setfacl -x u:alice QUILMB.CFG"},
      {"the same entry under a mask without write",
       board(roots_dir, entry("QUILMB.CFG", 0, 0, kFile | 0644, masked)), Outcome::kStayRoot},
      {"a third user's QUILMB.CFG on sysop's board",
       board(sysops_dir, entry("QUILMB.CFG", kAlice, kAlice, kFile | 0644)), Outcome::kRefuse, 0,
       "alice owns QUILMB.CFG", "chown sysop QUILMB.CFG"},
      {"a board of a uid the database does not know",
       board(entry("/srv/bbs", kUnknown, kUnknown, kDir | 0755), std::nullopt), Outcome::kRefuse, 0,
       "user 4242 has no entry in the user database"},
      {"nobody's board", board(entry("/srv/bbs", kNobodyId, kNobodyId, kDir | 0755), roots_config),
       Outcome::kRefuse, 0, "nobody's files may be anyone's"},
      {"the user database not answering", board(sysops_dir, sysops_config), Outcome::kRefuse, 0,
       "the user database cannot be read", "", std::nullopt, std::nullopt, Owners::kVouchedFor,
       true, false},
      {"NFS without --user", board(sysops_dir, sysops_config), Outcome::kRefuse, 0,
       "this file system's owners are not vouched for by this host (NFS, CIFS)",
       "name the board's user: --user=NAME", std::nullopt, std::nullopt, Owners::kNetwork},
      {"FUSE without --user", board(sysops_dir, sysops_config), Outcome::kRefuse, 0,
       "this FUSE file system's owners are whatever its daemon answers",
       "name the board's user: --user=NAME", std::nullopt, std::nullopt, Owners::kFuse},
      {"a user's mount without --user", board(sysops_dir, sysops_config), Outcome::kRefuse, 0,
       "this file system was mounted by a user, whose image may name any owner",
       "name the board's user: --user=NAME", std::nullopt, std::nullopt, Owners::kUsersMount},
      {"a user's mount, --user naming its owner", board(sysops_dir, sysops_config),
       Outcome::kBecome, kSysop, "", "", std::nullopt, kSysop, Owners::kUsersMount},
      {"NFS, --user naming its owner", board(sysops_dir, sysops_config), Outcome::kBecome, kSysop,
       "", "", std::nullopt, kSysop, Owners::kNetwork},
      {"a CIFS share that shows root's, --user=sysop", board(roots_dir, roots_config),
       Outcome::kRefuse, 0, "the board is root's, not sysop's",
       "chown sysop the board directory and QUILMB.CFG, or correct --user", std::nullopt, kSysop,
       Owners::kNetwork},
  };
  for (const Case& c : cases) {
    // All rows share the checks below, so a failure would not tell which row it belongs to without
    // this name.
    SCOPED_TRACE(c.what);
    // A copy, because the row is const and keeps the trusted group, the named user and the kind of
    // owners apart from the board it built.
    BoardFacts facts = c.facts;
    facts.trusted_group = c.trusted;
    facts.named_user = c.named;
    facts.owners = c.owners;
    const Decision decision =
        decide_board_user(facts, test_database(c.groups_listed, c.users_answer));
    EXPECT_EQ(decision.outcome, c.outcome);
    // The rows that become a user all become sysop, so the group and the name are fixed here. A
    // row for another user needs fields of its own for them.
    if (c.outcome == Outcome::kBecome) {
      EXPECT_EQ(decision.user, c.user);
      EXPECT_EQ(decision.group, kPrivate);
      EXPECT_EQ(decision.user_name, "sysop");
    }
    if (c.outcome == Outcome::kRefuse) {
      EXPECT_EQ(decision.reason, c.reason);
      if (!c.todo.empty()) {
        EXPECT_EQ(decision.todo, c.todo);
      }
    }
  }
}

// A directory on the way counts only those who may replace the entry the
// way takes: a sticky one its owner and that entry's; a link only its owner.
TEST(BoardDecision, TheWayCountsThoseWhoMayReplaceItsNextStep) {
  // Sticky and open to everyone, like the sticky board directory in the table. That one is refused
  // because it has no next_owner; this one is on the way and has one, which narrows who counts.
  EntryFacts tmp = entry("/tmp", 0, 0, kDir | 01777);
  tmp.next_owner = kSysop;
  // Root, who owns /tmp, and sysop, who owns the entry taken out of it. The write bits for group
  // and others add nobody, since the sticky bit keeps them from replacing that entry.
  EXPECT_EQ(writers_of(tmp).size(), 2u);
  EXPECT_FALSE(foreign_writer({tmp}, kSysop, std::nullopt, test_database()));
  // The same two writers judged for a run that stays root: sysop is now the foreign one.
  EXPECT_TRUE(foreign_writer({tmp}, 0, std::nullopt, test_database()));
  // Without the sticky bit next_owner narrows nothing: whoever may write the directory may replace
  // the entry in it, so everyone counts even though root owns both.
  EntryFacts open_way = entry("/home", 0, 0, kDir | 0777);
  open_way.next_owner = 0;
  EXPECT_EQ(foreign_writer({open_way}, 0, std::nullopt, test_database())->reason,
            "everyone may write /home");
  // The 0777 on a link grants nothing, so its owner, root, is the only writer and none is foreign.
  EXPECT_FALSE(foreign_writer({entry("l", 0, 0, kLink | 0777)}, 0, std::nullopt, test_database()));
}

// The literal holds zero bytes, so its length is passed explicitly: 4 for the header and 5 entries
// of 8 make 44. Without it the string would end at the first zero, after one byte.
TEST(BoardDecision, AnAccessAclIsReadFromItsBytes) {
  // version 2; user_obj rw-, user 1002 rw-, group_obj r--, mask rw-, other r--
  const std::string bytes(
      "\x02\0\0\0"
      "\x01\0\x06\0\xff\xff\xff\xff"
      "\x02\0\x06\0\xea\x03\0\0"
      "\x04\0\x04\0\xff\xff\xff\xff"
      "\x10\0\x06\0\xff\xff\xff\xff"
      "\x20\0\x04\0\xff\xff\xff\xff",
      44);
  const auto acl = parse_acl(bytes);
  // Stops the test here if parsing gave nothing, since the lines below dereference the result; the
  // size check does the same for the index.
  ASSERT_TRUE(acl);
  ASSERT_EQ(acl->size(), 5u);
  EXPECT_EQ((*acl)[1].tag, AclEntry::kUser);
  // The id bytes ea 03 00 00, lowest first, are 0x03ea, which is 1002.
  EXPECT_EQ((*acl)[1].id, kAlice);
  EXPECT_EQ((*acl)[1].perm, 6);
  // Ten bytes are the header and 6 more, less than one whole entry.
  EXPECT_FALSE(parse_acl(bytes.substr(0, 10)));
  // A complete header, but of version 1, so it is the version that is turned down and not the
  // length.
  EXPECT_FALSE(parse_acl(std::string("\x01\0\0\0", 4)));
}

}  // namespace
}  // namespace quilmb::system
