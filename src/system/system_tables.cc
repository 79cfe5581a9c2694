/*
 * Judges, from text handed in as arguments, how far a file system's owners count and whether the
 * user and group lists are complete. Nothing here opens a file or keeps state. A mount found by
 * its id goes on to the verdict on owners, which looks its mount point up in the utab text. The
 * check of nsswitch.conf stands apart and shares only the splitting.
 */
#include "system/system_tables.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quilmb::system {

namespace {

constexpr std::uint32_t kFuseMagic = 0x65735546;
// NFS, SMB, CIFS and SMB2, by their 32-bit magic numbers (f_type is 32 bits
// wide on armhf).
constexpr std::array<std::uint32_t, 4> kNetworkMagic = {0x6969, 0x517B, 0xFF534D42, 0xFE534D42};

// Empty parts are dropped, so "a,,b" gives "a" and "b" and runs of spaces count as one. The parts
// are views into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(separator, at), text.size());
    if (end > at) parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// The kernel's and libmount's escapes: a backslash and three octal digits.
std::string unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      // For example, \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space.
      text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                       (field[i + 3] - '0')));
      i += 3;
    } else {
      text.push_back(field[i]);
    }
  }
  return text;
}

std::optional<std::uint64_t> number(std::string_view text) {
  // Nineteen digits at most, so the value stays below 2^64 and the sum cannot wrap.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return value;
}

bool lists_everyone(std::string_view source) {
  return source == "files" || source == "compat" || source == "systemd";
}

}  // namespace

std::optional<MountEntry> mount_with_id(std::string_view mountinfo, std::uint64_t id) {
  for (const std::string_view line : split(mountinfo, '\n')) {
    // id parent major:minor root point options [optional fields] - type source options
    const std::vector<std::string_view> fields = split(line, ' ');
    // An id that is no number compares unequal to every id, so its line is passed over. Five
    // fields are needed before fields[4] and the search from the sixth are valid.
    if (fields.size() < 5 || number(fields[0]) != id) continue;
    // The optional fields vary in number, so the type is found by the dash before it. Starting
    // past the mount point keeps a root or point named "-" from being taken for it.
    const auto dash = std::find(fields.begin() + 5, fields.end(), "-");
    if (fields.end() - dash < 2) return std::nullopt;
    return MountEntry{unescaped(fields[4]), unescaped(dash[1])};
  }
  return std::nullopt;
}

bool mounted_for_a_user(std::string_view utab, std::string_view point) {
  for (const std::string_view line : split(utab, '\n')) {
    bool here = false;
    bool for_a_user = false;
    for (const std::string_view field : split(line, ' ')) {
      if (field.starts_with("TARGET=")) here = unescaped(field.substr(7)) == point;
      if (!field.starts_with("OPTS=")) continue;
      // Options are compared whole or by prefix: "rw,user=x" matches, "nouser" does not.
      for (const std::string_view option : split(field.substr(5), ',')) {
        for_a_user = for_a_user || option == "user" || option == "users" ||
                     option.starts_with("user=") || option.starts_with("uhelper=") ||
                     option == "owner" || option == "group";
      }
    }
    if (here && for_a_user) return true;
  }
  return false;
}

Owners owners_on(std::uint32_t magic, const std::optional<MountEntry>& mount,
                 std::string_view utab) {
  // The magic number alone settles this, so a network file system is reported as such even without
  // a mount entry.
  if (std::find(kNetworkMagic.begin(), kNetworkMagic.end(), magic) != kNetworkMagic.end()) {
    return Owners::kNetwork;
  }
  if (magic == kFuseMagic || (mount && (mount->type == "fuse" || mount->type == "fuseblk" ||
                                        mount->type.starts_with("fuse.")))) {
    return Owners::kFuse;
  }
  if (mount && mounted_for_a_user(utab, mount->point)) return Owners::kUsersMount;
  return Owners::kVouchedFor;
}

bool lists_every_user_and_group(std::string_view nsswitch_conf) {
  for (std::string_view line : split(nsswitch_conf, '\n')) {
    line = line.substr(0, std::min(line.find('#'), line.size()));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::vector<std::string_view> database = split(line.substr(0, colon), ' ');
    if (database.size() != 1 || (database[0] != "passwd" && database[0] != "group")) continue;
    std::string sources(line.substr(colon + 1));
    std::replace(sources.begin(), sources.end(), '\t', ' ');
    bool in_action = false;  // [NOTFOUND=return] and the like
    for (const std::string_view word : split(sources, ' ')) {
      // An action may span several words. The closing bracket is tested last, so
      // "[NOTFOUND=return]" is skipped whole and the next word is judged as a source again.
      if (word.starts_with('[')) in_action = true;
      if (!in_action && !lists_everyone(word)) return false;
      if (word.ends_with(']')) in_action = false;
    }
  }
  return true;
}

}  // namespace quilmb::system
