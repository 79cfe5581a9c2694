/*
 * Runs a launch with standard error sent to a scratch file or a pseudo-terminal, by putting a
 * small shell before the command, and returns the result with the text caught.
 */
#include "standard_error.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "rt/scratch_directory_testing.h"

namespace quilmb::testing {

namespace {

// The launch's command, and what it had in front of it (another user),
// with standard error sent to path.
std::vector<std::string> error_to(const std::string& path, const Launch& launch) {
  // The last "sh" becomes $0, so "$@" is just what follows it. The path stands in single quotes,
  // so it must hold none.
  std::vector<std::string> prefix = {"sh", "-c", "exec \"$@\" 2>'" + path + "'", "sh"};
  prefix.insert(prefix.end(), launch.prefix.begin(), launch.prefix.end());
  return prefix;
}

}  // namespace

CaughtRun run_with_error_to_journal(Launch launch, bool named) {
  const rt::ScratchDirectory scratch("journal");
  const std::string stream = (scratch.path() / "stream").string();
  const std::string other = (scratch.path() / "other").string();
  // Both files exist at once, so their inodes differ and the other one's cannot match the
  // stream's.
  for (const std::string& file : {stream, other}) std::ofstream{file};
  struct stat info;
  if (stat((named ? stream : other).c_str(), &info) != 0) throw std::runtime_error("stat");
  launch.env.push_back("JOURNAL_STREAM=" + std::to_string(info.st_dev) + ":" +
                       std::to_string(info.st_ino));
  launch.prefix = {"sh", "-c", "exec \"$@\" 2>>'" + stream + "'", "sh"};
  // Braces evaluate left to right, so the run comes before the read.
  return {run(launch), read_file(stream)};
}

CaughtRun run_with_error_to_file(Launch launch) {
  const rt::ScratchDirectory scratch("stderr");
  const std::string path = (scratch.path() / "error").string();
  launch.prefix = error_to(path, launch);
  return {run(launch), read_file(path)};
}

CaughtRun run_with_error_to_terminal(Launch launch) {
  int controller = -1, terminal = -1;
  if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty");
  }
  launch.prefix = error_to(ttyname(terminal), launch);
  CaughtRun caught{run(launch), ""};
  // The terminal side is still open here, so reading an emptied controller would block;
  // non-blocking, it returns -1 and ends the loop.
  fcntl(controller, F_SETFL, O_NONBLOCK);
  char buffer[4096];
  for (ssize_t n; (n = read(controller, buffer, sizeof buffer)) > 0;) {
    caught.error.append(buffer, static_cast<std::size_t>(n));
  }
  close(terminal);
  close(controller);
  return caught;
}

}  // namespace quilmb::testing
