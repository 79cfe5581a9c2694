// The walk to a file: its DOS name resolved one component at a time from a
// directory descriptor, each symbolic link read and followed by hand. It is
// the one lookup of DOS names on POSIX (the rules are in dos_names.h); for a
// bulletin every step is checked, so that a run is never led by one user's
// directory or link to another user's file. Only *_posix.cc files include it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "system/descriptor_posix.h"

namespace quilmb::system {

// A step from a directory or link owned by `from` to an entry owned by `to`:
// out of something root owns it is always safe; otherwise the owner must
// stay the same.
constexpr bool safe_step(uid_t from, uid_t to) { return from == 0 || from == to; }

// What a walk is for. A walk to a bulletin takes only safe steps and looks
// at its entry; a walk to a file to read follows links wherever they lead,
// as the system would, and opens its entry for reading, without waiting.
enum class WalkFor { kReading, kReplacing };

struct WalkEnd {
  Descriptor dir;  // the directory the name ends in, for paths only (O_PATH)
  struct stat dir_info {};
  std::string dir_path;  // that directory's path as the walk reached it; "" for the current one
  std::string name;      // the entry in it
  bool exists = false;
  struct stat info {};  // the entry's, when it exists; never a link's
  Descriptor entry;     // for reading: the entry opened, when it exists

  // dir_path and name joined: the entry's path.
  std::string path() const;
};

// Checks the name (check_dos_name) and walks it from the current directory,
// from the root for one that starts with a separator, or from a mapped
// drive's directory (dos_route). Links are followed as they are written. A
// walk to a bulletin refuses a step that is not safe_step; a name that ends
// in a directory is Path/File access error; a missing directory on the way,
// a file where a directory is needed or more than 40 links are Path not
// found. A last component that matches nothing is kept as written.
WalkEnd walk_to_entry(std::string_view dos_name, WalkFor purpose);

}  // namespace quilmb::system
