// What the POSIX files add to dos_names.h: DOS drives mapped onto
// directories by QUILMB_DRIVE_*, and the route a name's lookup takes. Only
// *_posix.cc and *_linux.cc files include it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilmb::system {

// The Linux directory that stands for a DOS drive, by its upper-case letter;
// none for a drive that is not mapped.
using DriveMap = std::function<std::optional<std::string>(char letter)>;

// The drives the environment maps: QUILMB_DRIVE_<letter>, its value used as
// it stands.
std::optional<std::string> environment_drive(char letter);

// The name rules of dos_names.h with these drives.
void check_dos_name(std::string_view name, const DriveMap& drives);

// Where the lookup of a checked DOS name starts, and the components below.
struct DosRoute {
  std::string start;  // "" the current directory, "/", or a mapped drive's directory
  bool on_mapped_drive = false;
  // Doubled separators give no component, a trailing one an empty last one.
  std::vector<std::string> components;
};
// A mapped drive's letter, of either case, starts at its directory: with a
// separator after the colon or without one, since a run's current directory
// on another drive is that drive's root; its `..` never climbs above that
// root, as on DOS (C:\..\OUT\X is C:\OUT\X), while other names climb as
// the host's do.
DosRoute dos_route(std::string_view name, const DriveMap& drives = environment_drive);

// A mapped drive's directory must be there, as a drive must be: Device
// unavailable when it is missing or no directory.
void require_drive_directory(std::string_view name, const DosRoute& route);

}  // namespace quilmb::system
