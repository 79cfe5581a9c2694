// For tests: a fresh directory of one's own under the system's temporary
// directory (TMPDIR, else /tmp; on Windows TMP or TEMP), its path the real
// one, without links, removed with all it holds when it goes. Built on std::filesystem
// alone, so that the Windows build's tests have it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace quilmb::rt {

class ScratchDirectory {
 public:
  // Named quilmb-<label>-<eight hex digits>; a name already taken is tried
  // again with other digits.
  explicit ScratchDirectory(std::string_view label = "test") {
    std::random_device random;
    const std::filesystem::path temporary =
        std::filesystem::canonical(std::filesystem::temp_directory_path());
    for (;;) {
      char digits[9];
      std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
      path_ = temporary / ("quilmb-" + std::string(label) + "-" + digits);
      if (std::filesystem::create_directory(path_)) return;
    }
  }

  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The current directory it was made the current one from comes back first.
  // What a test took away (a directory's search or write permission, a file's
  // write permission, which is the read-only attribute on Windows) is given
  // back so that the whole tree goes; links are not followed.
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!entered_from_.empty()) std::filesystem::current_path(entered_from_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      const std::filesystem::file_status status = it->symlink_status(ignored);
      if (std::filesystem::is_symlink(status)) continue;
      std::filesystem::permissions(it->path(),
                                   std::filesystem::is_directory(status)
                                       ? std::filesystem::perms::owner_all
                                       : std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  // Why a test that needs `bytes` of room here cannot run, for its skip: the
  // room it needs and the room its file system has; empty when it has it.
  std::string room_lacking_for(std::uintmax_t bytes) const {
    std::error_code unknown;
    const std::uintmax_t available = std::filesystem::space(path_, unknown).available;
    if (unknown || available >= bytes) return "";
    return "needs " + mebibytes(bytes) + " in " + path_.parent_path().string() + ", which has " +
           mebibytes(available) + " free";
  }

  // Makes name, here, a sparse file of length bytes: what it holds, or
  // nothing when it is new, then NUL bytes. For the test's skip where the
  // file system cannot hold it: why, and the room it would need there without
  // holes; empty when made.
  std::string sparse_file_refused(std::string_view name, std::uintmax_t length) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream{file, std::ios::binary | std::ios::app};
    std::error_code refusal;
    std::filesystem::resize_file(file, length, refusal);
    if (!refusal) return "";
    const std::string room = room_lacking_for(length);
    return "no sparse file of " + std::to_string(length) + " bytes here: " + refusal.message() +
           (room.empty() ? "" : "; without holes it " + room);
  }

  // Makes it the current directory until it goes.
  void enter() {
    if (entered_from_.empty()) entered_from_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }

 private:
  static std::string mebibytes(std::uintmax_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
  }

  std::filesystem::path path_;
  std::filesystem::path entered_from_;
};

}  // namespace quilmb::rt
