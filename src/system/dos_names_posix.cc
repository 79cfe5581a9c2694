// DOS names on POSIX: the name rules, and the drives mapped onto
// directories; the lookup itself is the walk's (safe_walk_linux.h).
#include "system/dos_names_posix.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dos/dos_name_rules.h"
#include "rt/error.h"
#include "system/dos_names.h"
#include "system/os_error.h"
#include "system/os_error_posix.h"

namespace quilmb::system {

namespace {

// The directory of the name's drive, when it names a mapped one.
std::optional<std::string> mapped_drive(std::string_view name, const DriveMap& drives) {
  if (!dos::has_drive_letter(name)) return std::nullopt;
  return drives(dos::drive_letter(name)[0]);
}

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

// The components of a name on a mapped drive, its `..` taken as DOS takes
// them: each takes back the component before it, and at the drive's root
// there is none to take back, so the name stays on the drive. A `.` is
// nothing. A name that ends in `.` or `..` still names a directory.
std::vector<std::string> kept_on_drive(const std::vector<std::string>& parts) {
  std::vector<std::string> kept;
  for (const std::string& part : parts) {
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (part != ".") {
      kept.push_back(part);
    }
  }
  if (!parts.empty() && (parts.back() == "." || parts.back() == "..")) kept.emplace_back(".");
  return kept;
}

}  // namespace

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
    rt::fail(dos::missing_drive_error(name), rt::Explanation::kDriveNotMapped,
             {{"letter", dos::drive_letter(name)}});
  }
}

void check_dos_name(std::string_view name) { check_dos_name(name, environment_drive); }

void require_drive_directory(std::string_view name, const DosRoute& route) {
  if (!route.on_mapped_drive) return;
  const std::string& dir = route.start;
  struct stat info;
  const int err = retry_on_interrupt([&] { return stat(dir.c_str(), &info); }) != 0 ? errno
                  : S_ISDIR(info.st_mode)                                          ? 0
                                                                                   : ENOTDIR;
  if (err != 0) {
    rt::fail(rt::kDeviceUnavailable, std::strerror(err), rt::Explanation::kDriveDirectoryMissing,
             {{"letter", dos::drive_letter(name)}, {"dir", dir}});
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
  if (route.on_mapped_drive) route.components = kept_on_drive(route.components);
  return route;
}

}  // namespace quilmb::system
