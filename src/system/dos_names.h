// DOS names, as lines 3 and 4 of QUILMB.CFG write them, on the host.
//
// The name rules: Bad file name for an empty name, a byte below 32, one of
// " + , ; < = > [ ] | * ? or a colon other than one after a drive letter in
// the second byte; '\' and '/' both separate. A drive letter that names no
// drive is Device unavailable. On Windows a name in another of its
// namespaces or with a device name in it is Bad file name too
// (dos::check_windows_name); the system then takes the name as it is: its
// drives, separators and case-insensitive names are DOS's own. On POSIX a
// drive is a directory mapped by QUILMB_DRIVE_<letter>, an unmapped one with
// a separator after its colon is Path not found, `..` at a mapped drive's
// root stays there, and each component that does not exist as written is
// matched without regard to ASCII case: the first such entry in byte order.
#pragma once

#include <string_view>

namespace quilmb::system {

// Applies the name rules.
void check_dos_name(std::string_view name);

}  // namespace quilmb::system
