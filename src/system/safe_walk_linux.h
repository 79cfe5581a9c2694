// The walk to a file: its DOS name resolved one component at a time from a
// directory descriptor, each symbolic link read and followed by hand, every
// step checked, so that a run is never led by one user's directory or link
// to another user's file. It is the one lookup of DOS names on Linux (the
// rules are in dos_names.h), for every file the run reads or replaces. Only
// *_linux.cc files include it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "system/descriptor_posix.h"

namespace quilmb::system {

// A step from a directory or link owned by `from` to an entry owned by `to`,
// in a run whose effective user is run_user: out of something root owns, or
// the run's own user, it is always safe (a link of the run's user leads only
// where that user may go anyway); out of another user's, the owner must stay
// the same.
constexpr bool safe_step(uid_t from, uid_t to, uid_t run_user) {
  return from == 0 || from == run_user || from == to;
}

struct WalkEnd {
  Descriptor dir;  // the directory the name ends in, for paths only (O_PATH)
  struct stat dir_info {};
  std::string dir_path;  // that directory's path as the walk reached it; "" for the current one
  std::string name;      // the entry in it
  bool exists = false;
  struct stat info {};  // the entry's, when it exists; never a link's
  Descriptor entry;     // the entry, when it exists, for paths only (O_PATH): never opened

  // dir_path and name joined: the entry's path.
  std::string path() const;
};

// Checks the name (check_dos_name) and walks it from the current directory,
// from the root for one that starts with a separator, or from a mapped
// drive's directory (dos_route). Links are followed as they are written. A
// step that is not safe_step for the run's effective user, or a name that
// ends in a directory, is Path/File access error; a missing directory on the
// way, a file where a directory is needed or more than 40 links are Path not
// found. A last component that matches nothing is kept as written. No entry
// is opened on the way, the last one included: each is looked at through a
// descriptor for paths only, so a device or a FIFO never sees an open.
WalkEnd walk_to_entry(std::string_view dos_name);

// The entry of directory dir that equals name but for ASCII case, the first
// in byte order, as the walk takes it for a DOS name's component that does
// not exist as written; none when the directory cannot be listed.
std::optional<std::string> entry_matching_case(int dir, std::string_view name);

}  // namespace quilmb::system
