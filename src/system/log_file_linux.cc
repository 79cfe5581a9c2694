// The log on POSIX: walked to, then opened through the walk's own descriptor
// when it exists, or created with O_EXCL where the walk found nothing, so
// that nothing put in its place meanwhile is ever written to.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/descriptor_posix.h"
#include "system/log_file.h"
#include "system/os_error.h"
#include "system/os_error_posix.h"
#include "system/safe_walk_linux.h"

namespace quilmb::system {

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The run's own files may not be the log. One the walk cannot reach is no
// file the run read or wrote.
void refuse_run_files(const RunWalks& walks, const struct stat& log,
                      std::span<const std::string> run_files) {
  for (const std::string& name : run_files) {
    bool same = false;
    try {
      const WalkEnd end = walk_to_entry(walks, name);
      same = end.exists && same_file(end.info, log);
    } catch (const rt::RunError&) {
    }
    if (same) fail_with_reason(rt::kPathFileAccessError, "the same file as " + name);
  }
}

// The log at the walk's end, or none when a file took the free name first.
Descriptor opened_log(const RunWalks& walks, const WalkEnd& end,
                      std::span<const std::string> run_files) {
  if (end.exists) {
    if (!S_ISREG(end.info.st_mode)) fail_with_reason(rt::kPathFileAccessError, kNotARegularFile);
    refuse_run_files(walks, end.info, run_files);
    return opened_at_end(walks, end, O_WRONLY | O_APPEND);
  }
  Descriptor created(retry_on_interrupt([&] {
    return ::openat(end.dir.get(), end.name.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                    0666);
  }));
  if (!created.is_open() && errno != EEXIST) fail_for_errno();
  return created;
}

}  // namespace

void append_to_log(const RunWalks& walks, std::string_view log_name,
                   std::span<const std::string> run_files, std::string_view line) {
  opening(log_name, [&] {
    // A name taken between the walk and the creation is walked again, once.
    Descriptor log = opened_log(walks, walk_to_entry(walks, log_name), run_files);
    if (!log.is_open()) log = opened_log(walks, walk_to_entry(walks, log_name), run_files);
    if (!log.is_open()) fail_for_errno(EEXIST);
    while (!line.empty()) {
      const ssize_t written =
          retry_on_interrupt([&] { return ::write(log.get(), line.data(), line.size()); });
      if (written <= 0) fail_for_errno(written < 0 ? errno : ENOSPC);
      line.remove_prefix(static_cast<std::size_t>(written));
    }
    if (!close_succeeds(log.release())) fail_for_errno();
  });
}

}  // namespace quilmb::system
