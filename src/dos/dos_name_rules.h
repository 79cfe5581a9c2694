// The rules of a DOS name that hold on every platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quilmb::dos {

bool is_separator(char byte);  // '\' or '/'

// A letter and a colon in the first two bytes.
bool has_drive_letter(std::string_view name);
// The drive letter of a name that has_drive_letter, in upper case, as DOS
// names drives and as the run's messages and QUILMB_DRIVE_* write it.
std::string drive_letter(std::string_view name);

// The error number of a name whose drive letter names no drive: Path not
// found when a separator follows the colon (the name's directory is missing),
// Device unavailable when none does. The same on every platform.
int missing_drive_error(std::string_view name);

// Bad file name for an empty name, a byte below 32, one of
// " + , ; < = > [ ] | * ?, or a colon other than one after a drive letter;
// each with its explanation (an LF apart from the other bytes: the mark of
// LF line ends).
void check_name_bytes(std::string_view name);

// The rules Windows adds, for its build alone (elsewhere a file called CON
// is a file): Bad file name for a name in one of its other namespaces (one
// that starts \\.\, \\?\ or \??\, either separator), and for a name with a
// reserved device name as any component, the drive letter aside: CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, COM0 to COM9, LPT0 to LPT9, and COM and LPT
// followed by byte 253 (the superscript two of code page 437), of either
// case, with any extension and blanks or points at its end; and for a name
// on a host's share that is no folder (\\HOST\pipe, mailslot or IPC$, of
// either case). Given to the system's file calls such a name would reach the
// device or a server's pipe, not a file.
void check_windows_name(std::string_view name);

// Where a Windows link (a symbolic link or junction) leads, by its target as
// the system keeps it: a path relative to the link's directory, or to the
// root of the link's drive when it starts with a separator (a relative
// symbolic link's); else a name of the system's, of which only \??\X:\...
// (a drive) and \??\UNC\HOST\SHARE\... (a host's share) are files'. The
// target's characters outside ASCII may stand as any byte above 127.
struct LinkLead {
  enum class From { kLinksDirectory, kLinksDrive, kDrive, kHost };
  From from;
  std::string_view rest;  // what follows the start: for kHost after "\\"
};
// None for a target that leads elsewhere than a file: a device, a pipe, a
// volume by its number, the system's objects.
std::optional<LinkLead> link_lead(std::string_view target, bool relative);

}  // namespace quilmb::dos
