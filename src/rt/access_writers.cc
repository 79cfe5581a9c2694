/*
 * Works out who could alter a file or folder, from an owner and access entries passed in as plain
 * values; it asks the system nothing. other_writers passes the owner, a missing list and the
 * entries through one filter, and change_rights gives the bits an entry must touch to count.
 */
#include "rt/access_writers.h"

#include <algorithm>

namespace quilmb::rt {

namespace {

constexpr std::uint32_t kWriteData = 0x2;     // a folder's: add a file
constexpr std::uint32_t kAppendData = 0x4;    // a folder's: add a folder
constexpr std::uint32_t kDeleteChild = 0x40;  // a folder's only; a file's is execute
constexpr std::uint32_t kDelete = 0x10000;
constexpr std::uint32_t kWriteDac = 0x40000;
constexpr std::uint32_t kWriteOwner = 0x80000;
constexpr std::uint32_t kGenericAll = 0x10000000;
constexpr std::uint32_t kGenericWrite = 0x40000000;
constexpr std::string_view kEveryone = "S-1-1-0";

}  // namespace

std::uint32_t change_rights(bool directory) {
  const std::uint32_t rights =
      kWriteData | kAppendData | kDelete | kWriteDac | kWriteOwner | kGenericAll | kGenericWrite;
  return directory ? rights | kDeleteChild : rights;
}

std::vector<std::string> other_writers(std::string_view owner, bool no_list,
                                       std::span<const AccessEntry> entries, bool directory,
                                       std::span<const std::string> trusted) {
  std::vector<std::string> writers;
  const auto add = [&](std::string_view trustee) {
    // SID strings are compared byte for byte, so trusted must spell them as the entries do.
    const bool known = std::find(trusted.begin(), trusted.end(), trustee) != trusted.end() ||
                       std::find(writers.begin(), writers.end(), trustee) != writers.end();
    if (!known) writers.emplace_back(trustee);
  };
  add(owner);
  if (no_list) add(kEveryone);
  for (const AccessEntry& entry : entries) {
    // One shared bit is enough: a mask of 0x1301bf meets a file's rights in 0x10006, which is
    // write, append and delete.
    if (entry.allows && !entry.inherit_only && (entry.mask & change_rights(directory)) != 0) {
      add(entry.trustee);
    }
  }
  return writers;
}

}  // namespace quilmb::rt
