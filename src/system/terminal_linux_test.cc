// The key wait seen from /proc: when it sleeps, it is in its read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "system/terminal.h"

namespace quilmb::system {
namespace {

// Whether thread `tid` of this process sleeps, as one blocked in a read does.
bool sleeping(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  const std::string line{std::istreambuf_iterator<char>(stat), {}};
  const std::size_t name_end = line.rfind(") ");
  return name_end != std::string::npos && line.compare(name_end + 2, 1, "S") == 0;
}

TEST(TerminalDevice, TheKeyWaitOnAPipeEndsAtTheEndOfInputAndNotBefore) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t waiter = gettid();
  std::atomic<bool> waited = false;
  std::atomic<bool> closed = false;
  std::thread writer([&] {
    // Once the wait sleeps, in its read: the writer's end goes, and with it the input.
    while (!sleeping(waiter) && !waited) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (waited) return;
    closed = true;
    close(pipe_fds[1]);
  });
  wait_for_key(pipe_fds[0]);
  waited = true;
  writer.join();
  EXPECT_TRUE(closed) << "the wait ended while its input was still open";
  if (!closed) close(pipe_fds[1]);
  close(pipe_fds[0]);
}

}  // namespace
}  // namespace quilmb::system
