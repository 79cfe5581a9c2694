// The walk to a bulletin: its name resolved one component at a time from a
// directory descriptor, each symbolic link read and followed by hand, and
// every step checked, so that a run is never led by one user's directory or
// link to another user's file. Only *_posix.cc files include it.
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

struct WalkEnd {
  Descriptor dir;  // the directory the name ends in, for paths only (O_PATH)
  struct stat dir_info {};
  std::string dir_path;  // that directory's path as the walk reached it; "" for the current one
  std::string name;      // the entry in it
  bool exists = false;
  struct stat info {};  // the entry's, when it exists; never a link's
};

// Walks a checked DOS name from the current directory, from the root for one
// that starts with a separator, or from a mapped drive's directory (see
// dos_route), matching each of its components without
// regard to case where it does not exist as written. Links are followed as
// they are written. A step that is not safe_step is Path/File access error,
// as is a name that ends in a directory; a missing directory on the way, a
// file where a directory is needed or more than 40 links are Path not found.
// A last component that matches nothing is kept as written.
WalkEnd walk_to_entry(std::string_view dos_name);

}  // namespace quilmb::system
