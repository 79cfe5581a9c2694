#include "dos/dos_name_rules.h"

#include <algorithm>
#include <optional>
#include <string>

#include "rt/ascii.h"
#include "rt/error.h"

namespace quilmb::dos {

namespace {

constexpr std::string_view kForbiddenBytes = "\"+,;<=>[]|*?";

// \\.\ and \\?\ (the device and the raw namespaces) and \??\ (the
// system's object names), with either separator; the first two also bare.
bool starts_in_other_namespace(std::string_view name) {
  // Both helpers test the index before reading, so a name shorter than four bytes is never read
  // past its end.
  const auto separator_at = [&](std::size_t i) { return i < name.size() && is_separator(name[i]); };
  const auto byte_at = [&](std::size_t i, char byte) { return i < name.size() && name[i] == byte; };
  const bool after_two_separators = separator_at(0) && separator_at(1) &&
                                    (byte_at(2, '.') || byte_at(2, '?')) &&
                                    (separator_at(3) || name.size() == 3);
  const bool object_name = separator_at(0) && byte_at(1, '?') && byte_at(2, '?') && separator_at(3);
  return after_two_separators || object_name;
}

// What Windows compares with its device names: the component up to its
// first point, without the blanks at its end, in upper case.
std::string device_part(std::string_view component) {
  component = component.substr(0, component.find('.'));
  while (!component.empty() && component.back() == ' ') component.remove_suffix(1);
  std::string upper;
  for (const char byte : component) upper.push_back(rt::ascii_upper(byte));
  return upper;
}

bool is_device_name(std::string_view component) {
  constexpr char kSuperscriptTwo = '\xFD';
  const std::string part = device_part(component);
  if (part == "CON" || part == "PRN" || part == "AUX" || part == "NUL" || part == "CONIN$" ||
      part == "CONOUT$") {
    return true;
  }
  // The length test comes first: it makes part[3] readable and lets COM10 through.
  return part.size() == 4 && (part.starts_with("COM") || part.starts_with("LPT")) &&
         ((part[3] >= '0' && part[3] <= '9') || part[3] == kSuperscriptTwo);
}

// The component of name from byte `from` up to the next separator.
std::string_view component_at(std::string_view name, std::size_t from) {
  if (from >= name.size()) return {};
  std::size_t end = from;
  while (end < name.size() && !is_separator(name[end])) ++end;
  return name.substr(from, end - from);
}

// A share on a host (\\HOST\SHARE, either separator) that is no folder: its
// named pipes, its mailslots, its pipe of remote calls. Opened, such a name
// reaches a server's pipe, and sends the account's credentials to the host.
std::optional<std::string_view> pipe_share(std::string_view name) {
  if (name.size() < 3 || !is_separator(name[0]) || !is_separator(name[1])) return std::nullopt;
  const std::string_view host = component_at(name, 2);
  if (host.empty()) return std::nullopt;
  std::string_view share = component_at(name, 2 + host.size() + 1);
  // Windows drops the blanks and points at a component's end.
  while (!share.empty() && (share.back() == ' ' || share.back() == '.')) share.remove_suffix(1);
  std::string part;
  for (const char byte : share) part.push_back(rt::ascii_upper(byte));
  if (part != "PIPE" && part != "MAILSLOT" && part != "IPC$") return std::nullopt;
  return share;
}

}  // namespace

bool is_separator(char byte) { return byte == '\\' || byte == '/'; }

bool has_drive_letter(std::string_view name) {
  return name.size() >= 2 && rt::is_ascii_letter(name[0]) && name[1] == ':';
}

std::string drive_letter(std::string_view name) { return std::string(1, rt::ascii_upper(name[0])); }

int missing_drive_error(std::string_view name) {
  return name.size() > 2 && is_separator(name[2]) ? rt::kPathNotFound : rt::kDeviceUnavailable;
}

void check_name_bytes(std::string_view name) {
  if (name.empty()) rt::fail(rt::kBadFileName);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(name[i]);
    const bool drive_colon = i == 1 && has_drive_letter(name);
    // Tested before the range below 32, which would take LF too and give it the general
    // explanation.
    if (byte == '\n') rt::fail(rt::kBadFileName, rt::Explanation::kNameLineFeed);
    if (byte == ':' && !drive_colon) rt::fail(rt::kBadFileName, rt::Explanation::kNameColon);
    if (byte < 32 || kForbiddenBytes.find(name[i]) != std::string_view::npos) {
      rt::fail(rt::kBadFileName, rt::Explanation::kNameForbiddenByte,
               {{"byte", "'" + std::string(1, name[i]) + "'"}});
    }
  }
}

void check_windows_name(std::string_view name) {
  if (starts_in_other_namespace(name)) {
    rt::fail(rt::kBadFileName, rt::Explanation::kNameKeptByWindows,
             {{"part", std::string(name.substr(0, std::min<std::size_t>(name.size(), 4)))}});
  }
  if (const std::optional<std::string_view> share = pipe_share(name)) {
    rt::fail(rt::kBadFileName, rt::Explanation::kNameKeptByWindows,
             {{"part", std::string(*share)}});
  }
  if (has_drive_letter(name)) name.remove_prefix(2);
  while (!name.empty()) {
    std::size_t end = 0;
    while (end < name.size() && !is_separator(name[end])) ++end;
    if (is_device_name(name.substr(0, end))) {
      rt::fail(rt::kBadFileName, rt::Explanation::kNameKeptByWindows,
               {{"part", std::string(name.substr(0, end))}});
    }
    name.remove_prefix(end < name.size() ? end + 1 : end);
  }
}

std::optional<LinkLead> link_lead(std::string_view target, bool relative) {
  using From = LinkLead::From;
  if (relative) {
    if (!target.empty() && is_separator(target[0])) return LinkLead{From::kLinksDrive, target};
    return LinkLead{From::kLinksDirectory, target};
  }
  constexpr std::string_view kSystemNames = "\\??\\";
  if (!target.starts_with(kSystemNames)) return std::nullopt;
  const std::string_view rest = target.substr(kSystemNames.size());
  if (has_drive_letter(rest) && (rest.size() == 2 || is_separator(rest[2]))) {
    return LinkLead{From::kDrive, rest};
  }
  std::string host_prefix;
  for (const char byte : rest.substr(0, 4)) host_prefix.push_back(rt::ascii_upper(byte));
  if (host_prefix == "UNC\\") return LinkLead{From::kHost, rest.substr(4)};
  return std::nullopt;
}

}  // namespace quilmb::dos
