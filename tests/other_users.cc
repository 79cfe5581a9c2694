/*
 * Lets a test running as root hand a board to another user, run commands under other ids, and add
 * entries to the user database for the lifetime of an object. Every constructor or destructor that
 * edits the database first takes the lock, then reads the file into lines, changes them and
 * replaces the file whole. An id is picked under the same lock that covers writing its entry, so
 * tests running at once cannot take the same one.
 */
#include "other_users.h"

#include <shadow.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "launch.h"

namespace quilmb::testing {

bool setpriv_found() {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    if (access((std::string(dir) + "/setpriv").c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::vector<std::string> as_user(uid_t id) {
  // Left in place, root's supplementary groups could still grant access that the plain user lacks.
  return {"setpriv", "--reuid=" + std::to_string(id), "--regid=" + std::to_string(id),
          "--clear-groups"};
}

void give_away(const Board& board, uid_t user, gid_t group) {
  if (lchown(board.dir().c_str(), user, group) != 0) throw std::runtime_error("lchown");
  for (const std::string& name : board.entries()) {
    if (lchown(board.path(name).c_str(), user, group) != 0) {
      throw std::runtime_error("lchown " + name);
    }
  }
}

namespace {

struct stat status_of(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat " + path);
  return info;
}

}  // namespace

namespace {

constexpr uid_t kFirstTestId = 61000;
constexpr uid_t kLastTestId = 61999;

// The user database held under its lock for a change.
class DatabaseLock {
 public:
  DatabaseLock() {
    // A throw here leaves no object, so the destructor never releases a lock that was not
    // obtained. The helpers below take no lock themselves and rely on their caller holding it.
    if (lckpwdf() != 0) throw std::runtime_error("the user database could not be locked");
  }
  ~DatabaseLock() { ulckpwdf(); }
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;
};

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The file replaced whole by its lines, its mode and owners kept.
void write_lines(const std::string& path, const std::vector<std::string>& lines) {
  // In the same directory, so the rename stays within one file system and readers find either the
  // old file or the new one. One fixed name is enough because writers hold the lock.
  const std::string next = path + ".quilmb-test";
  {
    std::ofstream out(next);
    for (const std::string& line : lines) out << line << '\n';
    // Flushed and checked before the rename, so a full disk leaves the real file as it was.
    if (!out.flush()) throw std::runtime_error("cannot write " + next);
  }
  struct stat info {};
  stat(path.c_str(), &info);
  // Mode and owners are set before the rename, so the file never stands under its real name with
  // the wrong ones. The mask drops the file type bits from st_mode.
  chmod(next.c_str(), info.st_mode & 07777);
  if (chown(next.c_str(), info.st_uid, info.st_gid) != 0) throw std::runtime_error("chown " + next);
  if (rename(next.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot replace " + path);
}

// The ids the third field of a file's lines holds.
std::set<uid_t> ids_in(const std::string& path) {
  std::set<uid_t> ids;
  for (const std::string& line : lines_of(path)) {
    std::istringstream fields(line);
    std::string name, password, id;
    // "qmbt61000:x:61000:61000:..." yields 61000; a line with fewer than three fields is passed
    // over.
    if (std::getline(fields, name, ':') && std::getline(fields, password, ':') &&
        std::getline(fields, id, ':')) {
      ids.insert(static_cast<uid_t>(std::strtoul(id.c_str(), nullptr, 10)));
    }
  }
  return ids;
}

// An id free as a user's and as a group's.
uid_t free_id() {
  const std::set<uid_t> users = ids_in("/etc/passwd");
  const std::set<uid_t> groups = ids_in("/etc/group");
  // With 61000 taken by a user and 61001 by a group, 61002 is returned.
  for (uid_t id = kFirstTestId; id <= kLastTestId; ++id) {
    if (!users.contains(id) && !groups.contains(id)) return id;
  }
  throw std::runtime_error("no free id for a test user");
}

void append_line(const std::string& path, const std::string& line) {
  std::vector<std::string> lines = lines_of(path);
  lines.push_back(line);
  write_lines(path, lines);
}

void remove_entry(const std::string& path, const std::string& name) {
  std::vector<std::string> lines;
  for (const std::string& line : lines_of(path)) {
    // The colon ends the name, so removing "qmbt61000" spares a longer name that begins the same
    // way.
    if (!line.starts_with(name + ":")) lines.push_back(line);
  }
  write_lines(path, lines);
}

}  // namespace

TestUser::TestUser() {
  const DatabaseLock lock;
  id_ = free_id();
  name_ = "qmbt" + std::to_string(id_);
  const std::string id = std::to_string(id_);
  append_line("/etc/group", name_ + ":x:" + id + ":");
  append_line("/etc/passwd", name_ + ":x:" + id + ":" + id + "::/nonexistent:/usr/sbin/nologin");
}

TestUser::~TestUser() {
  const DatabaseLock lock;
  remove_entry("/etc/passwd", name_);
  remove_entry("/etc/group", name_);
}

TestGroup::TestGroup(const std::vector<std::string>& members) {
  const DatabaseLock lock;
  id_ = free_id();
  name_ = "qmbg" + std::to_string(id_);
  std::string list;
  // Members "a" and "b" give "a,b"; no members leave the field empty.
  for (const std::string& member : members) list += (list.empty() ? "" : ",") + member;
  append_line("/etc/group", name_ + ":x:" + std::to_string(id_) + ":" + list);
}

TestGroup::~TestGroup() {
  const DatabaseLock lock;
  remove_entry("/etc/group", name_);
}

DatabaseLine::DatabaseLine(std::string path, std::string line)
    : path_(std::move(path)), line_(std::move(line)) {
  const DatabaseLock lock;
  append_line(path_, line_);
}

DatabaseLine::~DatabaseLine() {
  const DatabaseLock lock;
  std::vector<std::string> lines = lines_of(path_);
  // Compares whole lines, so another entry with the same name or id stays.
  std::erase(lines, line_);
  write_lines(path_, lines);
}

uid_t owner_of(const std::string& path) { return status_of(path).st_uid; }
gid_t group_of(const std::string& path) { return status_of(path).st_gid; }

ProgramCopy::ProgramCopy() : command_(program_command()) {
  chmod(dir_.path().c_str(), 0755);
  const std::string copy = (dir_.path() / "quilmb").string();
  std::filesystem::copy_file(command_.back(), copy);
  chmod(copy.c_str(), 0755);
  command_.back() = copy;
}

}  // namespace quilmb::testing
