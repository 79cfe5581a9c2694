// The walk to a file: its DOS name resolved one component at a time from a
// directory descriptor, each symbolic link read and followed by hand, every
// step checked, so that a run is never led by one user's directory or link
// to another user's file. It is the one lookup of DOS names on Linux (the
// rules are in dos_names.h), for every file the run reads or replaces. Only
// *_linux.cc files include it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "system/descriptor_posix.h"
#include "system/read_file.h"
#include "system/run_walks.h"

namespace quilmb::system {

// A step from a directory or link owned by `from` to an entry owned by `to`,
// in a run whose effective user is run_user: out of something root owns, or
// the run's own user, it is always safe (a link of the run's user leads only
// where that user may go anyway); out of another user's, the owner must stay
// the same.
constexpr bool safe_step(uid_t from, uid_t to, uid_t run_user) {
  return from == 0 || from == run_user || from == to;
}

// A directory the walk left, or a link it followed, with what decides who
// may write it.
struct PassedEntry {
  std::string path;
  struct stat info {};
  std::optional<uid_t> next_owner;  // a directory's: the owner of the entry taken out of it
  std::string acl;  // the access ACL's bytes where the mode lets its group write; else empty
};

struct WalkEnd {
  Descriptor dir;  // the directory the name ends in, for paths only (O_PATH)
  struct stat dir_info {};
  std::string dir_path;  // that directory's path as the walk reached it; "" for the current one
  std::string name;      // the entry in it
  bool exists = false;
  struct stat info {};  // the entry's, when it exists; never a link's
  Descriptor entry;     // the entry, when it exists, for paths only (O_PATH): never opened
  std::vector<PassedEntry> passed;   // in the order the walk took them
  std::optional<uid_t> first_owner;  // the first step's entry's own owner, a link's

  // dir_path and name joined: the entry's path.
  std::string path() const;
};

// Called at the end of every walk of a run: with entry_read true where the
// entry found is then read, false where a file is replaced there. Root's run
// that stays root judges there who may write what it reaches.
using WalkJudge = std::function<void(const WalkEnd& end, bool entry_read)>;

// What the walks of one run share.
struct RunWalks::Platform {
  WalkJudge judge;        // root's run that stays root: every walk's end judged
  WalkJudge watcher;      // told of the same ends before the judge: it only looks
  std::string user_name;  // root's run that became a user: whom a refusal names
  // Each directory listed once for its case-insensitive matches, by device,
  // inode and last change (so that one changed since is listed again), each
  // lower-case name to the first in byte order that matches it: a walk of
  // many steps that differ in case over a large directory lists it once.
  using ListingKey = std::tuple<dev_t, ino_t, time_t, long, time_t, long>;
  mutable std::mutex listings_lock;
  mutable std::map<ListingKey, std::map<std::string, std::string>> listings;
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
// walks: the run's, whose judge takes the walk's end.
WalkEnd walk_to_entry(const RunWalks& walks, std::string_view dos_name);

// The same walk of a DOS name from the directory dir at dir_path, its steps
// judged as for a run of run_user; with none, as for the board's user that
// root's run decides on: the directory's owner, or in root's the first
// entry's.
WalkEnd walk_from(const RunWalks& walks, const Descriptor& dir, const std::string& dir_path,
                  std::string_view dos_name, std::optional<uid_t> run_user);

// The walk of an absolute host path to a directory: '/' alone separates,
// names are taken in their exact case, each step is opened as a directory
// (so that an automounted one is mounted, not taken for its stub), links
// are followed by hand with the same safe steps. The end's dir is the
// directory; a missing step is Path not found.
WalkEnd walk_to_directory(const RunWalks& walks, std::string_view host_path);

// The access ACL's bytes of the entry at fd (for paths only will do); empty
// when it has none.
std::string access_acl_of(int fd);

// The judge's call for a file about to be read.
void judge_file_read(const RunWalks& walks, const WalkEnd& end);

// The walk's end as the file found, for ReadFile::open_found; or the walk
// that reaches it, made when the file is opened.
FoundFile found_file(WalkEnd end);
FoundFile found_file(std::function<WalkEnd()> reach);

// Where err is a refusal (EACCES, EPERM) of the run that became user (the
// name walks keep), for reading (or searching) or for writing, or of a
// user's own run (user empty) for writing: fails with Path/File access
// error, explained with that user and the owner and mode of the entry at
// path that refused: the owner to give it to, or, where the run's user owns
// it without write permission, the chmod that gives it. Else returns, and
// the caller fails as it does.
enum class Access { kRead, kWrite };
void explain_refusal(const std::string& user, int err, const std::string& path,
                     const struct stat& info, Access access);

// The regular file at the walk's end opened with access (O_RDONLY, or
// O_WRONLY | O_APPEND): the very file the walk looked at, through /proc and
// its descriptor for paths. Without /proc, by its name in its directory,
// never through a link and without waiting, and refused unless it is still
// that file. Used as files are, waiting for the disk.
Descriptor opened_at_end(const RunWalks& walks, const WalkEnd& end, int access);

// The entry of directory dir that equals name but for ASCII case, the first
// in byte order, as the walk takes it for a DOS name's component that does
// not exist as written; none when the directory cannot be listed.
// The listing is kept in walks.
std::optional<std::string> entry_matching_case(const RunWalks& walks, int dir,
                                               std::string_view name);

}  // namespace quilmb::system
