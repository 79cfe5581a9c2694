// DOS names on the host: the name rules, the drive mapping, then each
// component looked up as written or, failing that, without regard to ASCII
// case.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_name_rules.h"
#include "rt/error.h"
#include "system/dos_names.h"
#include "system/dos_names_posix.h"
#include "system/os_error.h"
#include "system/os_error_posix.h"

namespace quilmb::system {

namespace {

char ascii_lower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

char ascii_upper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// The directory of the name's drive, when it names a mapped one.
std::optional<std::string> mapped_drive(std::string_view name, const DriveMap& drives) {
  if (!dos::has_drive_letter(name)) return std::nullopt;
  return drives(ascii_upper(name[0]));
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Splits at '\' and '/'; doubled separators give no component, a trailing
// one gives an empty last component so that it stays in the path.
std::vector<std::string> components_of(std::string_view name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !dos::is_separator(name[end])) ++end;
    if (end > start || end == name.size()) parts.emplace_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::optional<std::string> first_entry_matching_case(DIR* listing, std::string_view name) {
  std::optional<std::string> first;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view entry_name = entry->d_name;
    if (equal_ignoring_ascii_case(entry_name, name) && (!first || entry_name < *first)) {
      first = std::string(entry_name);
    }
  }
  return first;
}

namespace {

// The entry of directory dir that equals name but for ASCII case, the first
// in byte order; none when the directory cannot be listed.
std::optional<std::string> entry_matching_case(const std::string& dir, std::string_view name) {
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> first = first_entry_matching_case(listing, name);
  closedir(listing);
  return first;
}


// The path of a component on the way, which must be a directory.
std::string directory_on_the_way(const std::string& dir, std::string_view component) {
  std::string path = joined(dir, component);
  struct stat info;
  if (retry_on_interrupt([&] { return stat(path.c_str(), &info); }) != 0) {
    if (errno != ENOENT) fail_for_errno();
    const std::optional<std::string> match = entry_matching_case(dir, component);
    if (!match) rt::fail(rt::kPathNotFound);
    path = joined(dir, *match);
    if (retry_on_interrupt([&] { return stat(path.c_str(), &info); }) != 0)
      rt::fail(rt::kPathNotFound);
  }
  if (!S_ISDIR(info.st_mode)) rt::fail(rt::kPathNotFound);
  return path;
}

// The path of the last component: as written when an entry (even a link to
// nothing) has that name, else a case match, else as written.
std::string last_component(const std::string& dir, std::string_view component) {
  if (component.empty()) return dir.back() == '/' ? dir : dir + '/';
  const std::string path = joined(dir, component);
  struct stat info;
  if (retry_on_interrupt([&] { return lstat(path.c_str(), &info); }) == 0) return path;
  if (errno != ENOENT) fail_for_errno();
  const std::optional<std::string> match = entry_matching_case(dir, component);
  return match ? joined(dir, *match) : path;
}

}  // namespace

std::string joined(const std::string& dir, std::string_view component) {
  if (dir.empty()) return std::string(component);
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += component;
  return path;
}

std::optional<std::string> environment_drive(char letter) {
  std::string variable = "QUILMB_DRIVE_";
  variable.push_back(letter);
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void check_dos_name(std::string_view name, const DriveMap& drives) {
  dos::check_name_bytes(name);
  if (dos::has_drive_letter(name) && !mapped_drive(name, drives)) {
    rt::fail(name.size() > 2 && dos::is_separator(name[2]) ? rt::kPathNotFound
                                                           : rt::kDeviceUnavailable);
  }
}

void require_drive_directory(std::string_view name, const DosRoute& route) {
  if (!route.on_mapped_drive) return;
  const std::string& dir = route.start;
  struct stat info;
  const int err = retry_on_interrupt([&] { return stat(dir.c_str(), &info); }) != 0 ? errno
                  : S_ISDIR(info.st_mode)                                          ? 0
                                                                                   : ENOTDIR;
  if (err != 0) {
    fail_with_reason(rt::kDeviceUnavailable, std::string("drive ") + ascii_upper(name[0]) +
                                                 ": is mapped to " + dir + ": " +
                                                 std::strerror(err));
  }
}

DosRoute dos_route(std::string_view name, const DriveMap& drives) {
  DosRoute route;
  if (std::optional<std::string> drive = mapped_drive(name, drives)) {
    route.start = std::move(*drive);
    route.on_mapped_drive = true;
    name.remove_prefix(2);
  } else if (!name.empty() && dos::is_separator(name.front())) {
    route.start.push_back('/');
  }
  route.components = components_of(name);
  return route;
}

void check_dos_name(std::string_view name) { check_dos_name(name, environment_drive); }

std::string host_path(std::string_view name) { return host_path(name, environment_drive); }

std::string host_path(std::string_view name, const DriveMap& drives) {
  if (name.empty()) rt::fail(rt::kBadFileName);
  const DosRoute route = dos_route(name, drives);
  require_drive_directory(name, route);
  std::string dir = route.start;
  const std::vector<std::string>& parts = route.components;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) dir = directory_on_the_way(dir, parts[i]);
  return last_component(dir, parts.back());
}

}  // namespace quilmb::system
