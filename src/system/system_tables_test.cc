/*
 * Hands written-out mountinfo, utab and nsswitch.conf texts to the rules and compares their
 * answers, so that no result depends on the mounts or the name service of the machine. The mount
 * lookup is tested alone; the owners' rule gets mount entries made by hand, not looked up. Each
 * table of cases runs through one loop, which puts the row in the failure's trace.
 */
#include "system/system_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace quilmb::system {
namespace {

// Only mount 79 has a field (shared:7) between its options and the dash, so the type must be found
// by the dash, not by counting fields. The doubled backslash leaves \040 in the text itself.
const std::string kMountinfo =
    "32 2 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
    "79 32 0:45 / /srv/her\\040board rw,nosuid shared:7 - fuse.bindfs /home/her rw,user_id=0\n"
    "80 32 0:46 / /media/her rw,nosuid - vfat /dev/sdb1 rw,uid=1000\n"
    "81 32 254:0 /srv/bbs /mnt/bind rw - ext4 /dev/vda rw\n";

TEST(SystemTables, TheMountOfAnIdIsFoundWithItsEscapesUndone) {
  const auto fuse = mount_with_id(kMountinfo, 79);
  ASSERT_TRUE(fuse);
  EXPECT_EQ(fuse->point, "/srv/her board");
  EXPECT_EQ(fuse->type, "fuse.bindfs");
  EXPECT_EQ(mount_with_id(kMountinfo, 80)->type, "vfat");
  EXPECT_FALSE(mount_with_id(kMountinfo, 7));
  // The id matches, but the type stands after the dash, so a line without one gives no entry.
  EXPECT_FALSE(mount_with_id("79 32 0:45 / /x rw no-dash-here\n", 79));
}

TEST(SystemTables, OwnersAreVouchedForOnlyOnALocalFileSystemRootMounted) {
  constexpr std::uint32_t kExt4 = 0xEF53;
  // The last line's target is listed but its option names no user: being in utab is not enough to
  // make a mount a user's.
  const std::string utab =
      "SRC=/dev/sdb1 TARGET=/media/her ROOT=/ OPTS=uhelper=udisks2\n"
      "SRC=/dev/vda TARGET=/mnt/bind ROOT=/srv/bbs BINDSRC=/srv/bbs OPTS=user\n"
      "SRC=/dev/vdb TARGET=/mnt/cd\\040rom ROOT=/ OPTS=ro,users\n"
      "SRC=/dev/vdc TARGET=/mnt/quiet ROOT=/ OPTS=x-gvfs-show\n";
  const auto at = [](std::string point, std::string type) {
    return std::optional<MountEntry>(MountEntry{std::move(point), std::move(type)});
  };
  const struct {
    std::string what;
    std::uint32_t magic;
    std::optional<MountEntry> mount;
    Owners owners;
  } cases[] = {
      {"ext4 that root mounted", kExt4, at("/", "ext4"), Owners::kVouchedFor},
      {"ext4, no mount table", kExt4, std::nullopt, Owners::kVouchedFor},
      {"NFS", 0x6969, at("/srv", "nfs4"), Owners::kNetwork},
      {"CIFS", 0xFF534D42, std::nullopt, Owners::kNetwork},
      {"FUSE by its magic", 0x65735546, std::nullopt, Owners::kFuse},
      {"FUSE by its type", kExt4, at("/srv", "fuse.sshfs"), Owners::kFuse},
      {"fuseblk", kExt4, at("/srv", "fuseblk"), Owners::kFuse},
      {"udisks' mount", 0x4d44, at("/media/her", "vfat"), Owners::kUsersMount},
      {"a bind mount with user", kExt4, at("/mnt/bind", "ext4"), Owners::kUsersMount},
      {"users, the point escaped", kExt4, at("/mnt/cd rom", "iso9660"), Owners::kUsersMount},
      {"utab options of no user's", kExt4, at("/mnt/quiet", "ext4"), Owners::kVouchedFor},
      {"a point that only begins as a user's", kExt4, at("/media/her/x", "ext4"),
       Owners::kVouchedFor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(owners_on(c.magic, c.mount, utab), c.owners);
  }
}

// Only the passwd and group lines count, and in them only sources: nis for netgroup, ldap in a
// comment and a bracketed action change nothing, while winbind for passwd alone gives false.
TEST(SystemTables, OnlyFilesCompatAndSystemdListEveryUserAndGroup) {
  const struct {
    std::string conf;
    bool lists;
  } cases[] = {
      {"", true},
      {"passwd: files systemd\ngroup: files systemd\n", true},
      {"passwd:\tcompat\ngroup:\tcompat [NOTFOUND=return] files\n", true},
      {"passwd: files sss\ngroup: files sss\n", false},
      {"passwd: files\ngroup: files ldap # the directory\n", false},
      {"# group: ldap\ngroup: files\n", true},
      {"netgroup: nis\nhosts: files dns\n", true},
      {"passwd: files [SUCCESS=merge] winbind\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conf);
    EXPECT_EQ(lists_every_user_and_group(c.conf), c.lists);
  }
}

}  // namespace
}  // namespace quilmb::system
