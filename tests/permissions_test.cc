// Runs as a user without privileges, where the system's permission checks
// apply: as root the tests switch to nobody (65534) with setpriv and give the
// board to that user; as anyone else they run as they are.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

constexpr uid_t kNobody = 65534;

bool setpriv_found() {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    if (access((std::string(dir) + "/setpriv").c_str(), X_OK) == 0) return true;
  }
  return false;
}

// A copy of the program under test where any user may run it, wherever the
// build is; the words in front of it (an emulator) stay as they are.
class ProgramCopy {
 public:
  ProgramCopy() : command_(program_command()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quilmb-bin-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    chmod(dir_.c_str(), 0755);
    const std::string copy = dir_ + "/quilmb";
    std::filesystem::copy_file(command_.back(), copy);
    chmod(copy.c_str(), 0755);
    command_.back() = copy;
  }
  ~ProgramCopy() { std::filesystem::remove_all(dir_); }
  const std::vector<std::string>& command() const { return command_; }

 private:
  std::vector<std::string> command_;
  std::string dir_;
};

// Gives every entry back its owner's permissions, so that the board can be
// read whole again.
void allow_everything(const Board& board) {
  chmod(board.dir().c_str(), 0700);
  for (std::size_t seen = 0;;) {
    const std::vector<std::string> names = board.entries();
    for (const std::string& name : names) {
      const std::string path = board.path(name);
      chmod(path.c_str(), std::filesystem::is_directory(path) ? 0700 : 0600);
    }
    if (names.size() == seen) return;  // a directory opened up may show more
    seen = names.size();
  }
}

void give_to_nobody(const Board& board) {
  chown(board.dir().c_str(), kNobody, kNobody);
  for (const std::string& name : board.entries()) {
    lchown(board.path(name).c_str(), kNobody, kNobody);
  }
}

TEST(Permissions, RefusedAccessReportsAndLosesNothing) {
  const bool root = geteuid() == 0;
  if (root && !setpriv_found()) GTEST_SKIP() << "setpriv (util-linux) is needed to run as nobody";
  const ProgramCopy program;

  const struct Case {
    std::string what;
    std::string users_path;
    std::string bulletin_base;
    std::function<void(const Board&)> refuse;
    int states;  // display states drawn before the failure
    std::string place;
    bool needs_root = false;
  } cases[] = {
      {"unreadable QUILMB.CFG", "", "STATS",
       [](const Board& b) { chmod(b.path("QUILMB.CFG").c_str(), 0200); }, 0, "0101:0000"},
      {"unreadable user file", "", "STATS",
       [](const Board& b) { chmod(b.path("USERS.DAT").c_str(), 0200); }, 1, "0201:0000"},
      {"user file in a directory that cannot be searched", "data/", "STATS",
       [](const Board& b) { chmod(b.path("data").c_str(), 0600); }, 1, "0201:0000"},
      {"read-only bulletin", "", "STATS",
       [](const Board& b) { chmod(b.path("STATS.ANS").c_str(), 0444); }, 2, "0401:0000"},
      {"bulletin of another user", "", "STATS",
       [](const Board& b) { lchown(b.path("STATS.ANS").c_str(), 0, 0); }, 2, "0401:0000", true},
      {"bulletin directory without write permission", "", "out/STATS",
       [](const Board& b) { chmod(b.path("out").c_str(), 0555); }, 2, "0401:0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && !root) continue;
    BoardSetup setup;
    setup.users_path = c.users_path;
    setup.bulletin_base = c.bulletin_base;
    Board board;
    set_up(board, setup);
    if (root) give_to_nobody(board);
    const Snapshot before = snapshot(board);
    c.refuse(board);

    Launch launch(board.dir());
    launch.command = program.command();
    if (root) launch.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const Board::Result result = run(launch);
    EXPECT_EQ(result.exit_code, 75);
    const Board::Result shown = [&] {
      Board normal;
      set_up(normal, setup);
      return run(Launch(normal.dir()));
    }();
    EXPECT_EQ(result.output,
              display_part(shown.output, c.states) + report("Path/File access error", c.place));
    allow_everything(board);
    EXPECT_EQ(differences(snapshot(board), before), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace quilmb::testing
