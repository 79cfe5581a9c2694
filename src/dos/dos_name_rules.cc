#include "dos/dos_name_rules.h"

#include <string>

#include "rt/error.h"

namespace quilmb::dos {

namespace {

constexpr std::string_view kForbiddenBytes = "\"+,;<=>[]|*?";

bool is_ascii_letter(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

}  // namespace

bool is_separator(char byte) { return byte == '\\' || byte == '/'; }

bool has_drive_letter(std::string_view name) {
  return name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':';
}

void check_name_bytes(std::string_view name) {
  if (name.empty()) rt::fail(rt::kBadFileName);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(name[i]);
    const bool drive_colon = i == 1 && has_drive_letter(name);
    if (byte == '\n') rt::fail(rt::kBadFileName, rt::Explanation::kNameLineFeed);
    if (byte == ':' && !drive_colon) rt::fail(rt::kBadFileName, rt::Explanation::kNameColon);
    if (byte < 32 || kForbiddenBytes.find(name[i]) != std::string_view::npos) {
      rt::fail(rt::kBadFileName, rt::Explanation::kNameForbiddenByte,
               {{"byte", "'" + std::string(1, name[i]) + "'"}});
    }
  }
}

}  // namespace quilmb::dos
