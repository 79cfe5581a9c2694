#include "dos/dos_name_rules.h"

#include <algorithm>
#include <string>

#include "rt/ascii.h"
#include "rt/error.h"

namespace quilmb::dos {

namespace {

constexpr std::string_view kForbiddenBytes = "\"+,;<=>[]|*?";

// \\.\ and \\?\ (the device and the raw namespaces) and \??\ (the
// system's object names), with either separator; the first two also bare.
bool starts_in_other_namespace(std::string_view name) {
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
  return part.size() == 4 && (part.starts_with("COM") || part.starts_with("LPT")) &&
         ((part[3] >= '0' && part[3] <= '9') || part[3] == kSuperscriptTwo);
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

}  // namespace quilmb::dos
