/*
 * Runs other_writers over a table of owners and access entries and compares the trustees it names
 * with those expected. The SIDs and masks are plain constants, so the rule is checked without a
 * real file or access list.
 */
#include "rt/access_writers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quilmb::rt {
namespace {

const std::string kSystem = "S-1-5-18";
const std::string kAdministrators = "S-1-5-32-544";
const std::string kSysop = "S-1-5-21-1-2-3-500";
const std::string kAuthenticatedUsers = "S-1-5-11";
const std::string kCaller = "S-1-5-21-1-2-3-1001";
// kCaller and kAuthenticatedUsers are not in this list, so they can turn up as writers; an owner
// of kSysop adds nobody.
const std::vector<std::string> kTrusted = {kSystem, kAdministrators, kSysop};

constexpr std::uint32_t kFullControl = 0x1f01ff;
constexpr std::uint32_t kModify = 0x1301bf;
// Shares no bit with change_rights, not even a folder's 0x40, so an entry with it names no writer.
constexpr std::uint32_t kReadAndExecute = 0x1200a9;

TEST(AccessWriters, OnlyTheTrustedMayChangeABoardThatPasses) {
  const AccessEntry system{true, false, kFullControl, kSystem};
  const AccessEntry administrators{true, false, kFullControl, kAdministrators};
  const struct {
    std::string what;
    std::string owner;
    bool no_list;
    // Rows fill an entry by position: allows, inherit_only, mask, trustee. Swapping the two bools
    // would still compile and change what a row means.
    std::vector<AccessEntry> entries;
    bool directory;
    std::vector<std::string> writers;
  } cases[] = {
      {"others may read",
       kSysop,
       false,
       {system, administrators, {true, false, kReadAndExecute, "S-1-5-32-545"}},
       true,
       {}},
      // What a folder made under C:\ inherits.
      {"Authenticated Users: Modify",
       kSysop,
       false,
       {system, administrators, {true, false, kModify, kAuthenticatedUsers}},
       true,
       {kAuthenticatedUsers}},
      {"for what is made inside only",
       kSysop,
       false,
       {system, {true, true, kModify, kAuthenticatedUsers}},
       true,
       {}},
      {"a denial is not weighed",
       kSysop,
       false,
       {{false, false, kModify, kCaller}, {true, false, kModify, kCaller}},
       false,
       {kCaller}},
      {"an owner of another's", kCaller, false, {system}, false, {kCaller}},
      {"no list at all", kSysop, true, {}, false, {"S-1-1-0"}},
      {"a file's execute is no folder's delete child",
       kSysop,
       false,
       {{true, false, 0x40, kCaller}},
       false,
       {}},
      {"a folder's delete child", kSysop, false, {{true, false, 0x40, kCaller}}, true, {kCaller}},
      {"generic write", kSysop, false, {{true, false, 0x40000000, kCaller}}, false, {kCaller}},
      {"each once, in order",
       kSysop,
       false,
       {{true, false, kModify, kCaller},
        {true, false, 0x2, kAuthenticatedUsers},
        {true, false, 0x80000, kCaller}},
       false,
       {kCaller, kAuthenticatedUsers}},
  };
  for (const auto& c : cases) {
    // Vector equality checks order and count as well: in the last row the caller's second entry,
    // 0x80000, must add nothing, and the caller stays ahead of Authenticated Users.
    EXPECT_EQ(other_writers(c.owner, c.no_list, c.entries, c.directory, kTrusted), c.writers)
        << c.what;
  }
}

}  // namespace
}  // namespace quilmb::rt
