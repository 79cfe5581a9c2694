// Who may change a file or folder by its owner and access entries, as
// Windows keeps them: the rule by which an administrator's run refuses a
// board that others may write.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilmb::rt {

// One entry of an access list, its trustee as a SID string ("S-1-1-0").
struct AccessEntry {
  bool allows = true;         // false: an entry that denies
  bool inherit_only = false;  // for what is made inside, not the object itself
  std::uint32_t mask = 0;
  std::string trustee;
};

// The rights that change an object: its data (a folder's: adding files and
// folders, deleting its children), deleting it, its access list or owner,
// and the generic rights that hold them.
std::uint32_t change_rights(bool directory);

// The trustees other than the trusted ones that may change the object: an
// untrusted owner (who may always rewrite the access list), then each
// trustee of an allowing entry for the object itself with a right of
// change_rights, once each, in order. A missing access list (no_list)
// allows everyone everything: "S-1-1-0". Denying entries are not counted
// against allowing ones, so a doubtful list refuses rather than passes.
std::vector<std::string> other_writers(std::string_view owner, bool no_list,
                                       std::span<const AccessEntry> entries, bool directory,
                                       std::span<const std::string> trusted);

}  // namespace quilmb::rt
