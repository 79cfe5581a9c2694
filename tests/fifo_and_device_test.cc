// A configuration, user file or bulletin that is not a regular file: a FIFO
// that no one writes, or a device; on Windows a FIFO of the host's reached
// through wine's drive of the host's root too. The run ends at once with
// "Path/File access error"; timeout(1) turns a run that would wait for ever
// into a failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

TEST(FifoAndDevice, AFifoOrADeviceEndsTheRunAtOnce) {
  Board normal;
  set_up(normal);
  const std::string shown = run(Launch(normal.dir())).output;
  const auto make_fifo = [](const std::string& p) { mkfifo(p.c_str(), 0600); };
  const bool windows = program_is_windows();
  const struct {
    std::string what;
    std::string file;
    std::function<void(const std::string&)> make;
    int states;  // display states drawn before the failure
    std::string place;
    bool through_host_root = false;  // line 3 names the board's directory by Z:
  } cases[] = {
      {"QUILMB.CFG a FIFO", "QUILMB.CFG", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
       0, "0101:0000"},
      {"USERS.DAT a FIFO", "USERS.DAT", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
       1, "0201:0000"},
      {"USERS.DAT a link to /dev/zero", "USERS.DAT",
       [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }, 1,
       "0201:0000"},
      {"STATS.ANS a FIFO", "STATS.ANS", make_fifo, 2, "0401:0000"},
      {"USERS.DAT a FIFO named through Z:", "USERS.DAT", make_fifo, 1, "0201:0000", true},
  };
  for (const auto& c : cases) {
    if (c.through_host_root && !windows) continue;
    SCOPED_TRACE(c.what);
    Board board;
    BoardSetup setup;
    if (c.through_host_root) {
      setup.users_path = "Z:" + board.dir() + "/";
      std::replace(setup.users_path.begin(), setup.users_path.end(), '/', '\\');
    }
    set_up(board, setup);
    std::filesystem::remove(board.path(c.file));
    c.make(board.path(c.file));
    // A snapshot would read the FIFO: the entries and the bulletins instead.
    const std::vector<std::string> entries = board.entries();
    Launch launch(board.dir());
    launch.prefix = {"timeout", "20"};
    const Board::Result result = run(launch);
    EXPECT_EQ(result.exit_code, 75);
    EXPECT_EQ(result.output,
              display_part(shown, c.states) + report("Path/File access error", c.place));
    EXPECT_EQ(board.entries(), entries);
    if (c.file != "STATS.ANS") {
      EXPECT_EQ(board.read("STATS.ANS"), kOldAnsi);
    }
    EXPECT_EQ(board.read("STATS.BBS"), kOldPlain);
  }
}

// The state letter of thread tid of this process, from /proc: 'S' while it
// sleeps in a call; 0 once it has ended.
char state_of_thread(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= stat.size() ? '\0' : stat[name_end + 2];
}

// A writer waiting in open(2) for a reader of the FIFO: the run does not
// open it to look at it, so after the run the writer still waits. It sleeps
// in that open until a reader comes, and once let through it never sleeps
// again: it only marks that it got through and ends.
TEST(FifoAndDevice, AWriterWaitingOnAFifoStillWaitsAfterTheRun) {
  if (program_is_windows()) GTEST_SKIP() << "Windows has no FIFOs; wine opens one to look at it";
  for (const char* file : {"QUILMB.CFG", "USERS.DAT"}) {
    SCOPED_TRACE(file);
    Board board;
    set_up(board);
    std::filesystem::remove(board.path(file));
    ASSERT_EQ(mkfifo(board.path(file).c_str(), 0600), 0);
    std::atomic<pid_t> writer_tid{0};
    std::atomic<bool> through{false};
    std::thread writer([&] {
      writer_tid = gettid();
      const int fd = open(board.path(file).c_str(), O_WRONLY | O_CLOEXEC);
      through = true;
      if (fd >= 0) close(fd);
    });
    while (!through && (writer_tid == 0 || state_of_thread(writer_tid) != 'S')) {
      std::this_thread::yield();
    }

    Launch launch(board.dir());
    launch.prefix = {"timeout", "20"};
    EXPECT_EQ(run(launch).exit_code, 75);
    EXPECT_EQ(state_of_thread(writer_tid), 'S');
    EXPECT_FALSE(through);

    // A reader of the test's own lets the writer through.
    const int reader = open(board.path(file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (reader >= 0) close(reader);
    EXPECT_TRUE(through);
  }
}

}  // namespace
}  // namespace quilmb::testing
