#include "other_users.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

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

ProgramCopy::ProgramCopy() {
  chmod(dir_.path().c_str(), 0755);
  std::filesystem::copy_file(QUILMB_BINARY, path());
  chmod(path().c_str(), 0755);
}

std::string ProgramCopy::path() const { return (dir_.path() / "quilmb").string(); }

}  // namespace quilmb::testing
