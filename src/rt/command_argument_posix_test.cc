// The words pasted into a real POSIX shell: the command runs on the name
// and does nothing else.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "rt/command_argument.h"
#include "rt/scratch_directory_testing.h"

namespace quilmb::rt {
namespace {

// Runs sh -c command in dir; its exit status.
int shell_in(const std::filesystem::path& dir, const std::string& command) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) == 0) execlp("sh", "sh", "-c", command.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<std::string> entries_of(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    names.insert(entry.path().lexically_relative(dir).string());
  }
  return names;
}

TEST(CommandArgumentInAShell, MkdirMakesTheNamedDirectoryAndNothingElse) {
  const struct {
    std::string name;
    std::set<std::string> made;  // what the pasted command leaves
  } cases[] = {
      {"x $(touch made-by-dollar) ", {"x $(touch made-by-dollar) "}},
      {"`touch made-by-backtick`", {"`touch made-by-backtick`"}},
      {"a; touch made-by-semicolon", {"a; touch made-by-semicolon"}},
      {"it's \"quoted\"", {"it's \"quoted\""}},
      {"'; touch made-by-quote; '", {"'; touch made-by-quote; '"}},
      {"-p", {"-p"}},
      {"sub dir/$HOME", {"sub dir", "sub dir/$HOME"}},
      {"*", {"*"}},
      // Not pasteable as it shows: the name as it shows, and the note runs nothing.
      {"a\n$(touch made-by-newline)", {"a\\x0A$(touch made-by-newline)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory scratch("quoted");
    const std::string command = "mkdir -p " + command_argument(c.name, CommandShell::kPosix);
    EXPECT_EQ(shell_in(scratch.path(), command), 0) << command;
    EXPECT_EQ(entries_of(scratch.path()), c.made) << command;
  }
}

}  // namespace
}  // namespace quilmb::rt
