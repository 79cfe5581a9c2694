/*
 * Prepares boards and programs for runs under another user id, by building a setpriv prefix,
 * changing owners without following links, reading owners back the same way, and copying the
 * program to where that user can execute it.
 */
#include "other_users.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "launch.h"

namespace quilmb::testing {

bool setpriv_found() {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    if (access((std::string(dir) + "/setpriv").c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::vector<std::string> as_user(uid_t id) {
  return {"setpriv", "--reuid=" + std::to_string(id), "--regid=" + std::to_string(id),
          "--clear-groups"};
}

void give_away(const Board& board, uid_t user, gid_t group) {
  // Stops at the first failure with an exception, leaving the entries already handled with their
  // new owner.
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

uid_t owner_of(const std::string& path) { return status_of(path).st_uid; }
gid_t group_of(const std::string& path) { return status_of(path).st_gid; }

ProgramCopy::ProgramCopy() : command_(program_command()) {
  // Another user needs search permission on the directory as well as execute permission on the
  // copy.
  chmod(dir_.path().c_str(), 0755);
  const std::string copy = (dir_.path() / "quilmb").string();
  std::filesystem::copy_file(command_.back(), copy);
  chmod(copy.c_str(), 0755);
  command_.back() = copy;
}

}  // namespace quilmb::testing
