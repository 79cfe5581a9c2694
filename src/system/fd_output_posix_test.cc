/*
 * Runs FdOutput against real pipes, once with a reader and once with the read end closed. The
 * inner scopes make the destructor's flush happen before the write end is closed.
 */
#include "system/fd_output.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace quilmb::system {
namespace {

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

TEST(FdOutput, DeliversEverythingWrittenByTheEnd) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // Nothing reads until the output is gone, so the whole text must fit in the pipe or the write
  // would block.
  const std::string large(20000, 'q');
  {
    FdOutput output(pipe_fds[1]);
    output.write("first ");
    output.flush();
    output.write(large);
    output.write(" last");
  }
  // read_all stops at end of file, which the pipe reports only once its write end is closed.
  close(pipe_fds[1]);
  EXPECT_EQ(read_all(pipe_fds[0]), "first " + large + " last");
  close(pipe_fds[0]);
}

TEST(FdOutput, ABrokenPipeLosesTheBytesQuietly) {
  // As in the program, which ignores SIGPIPE for the run.
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);
  {
    FdOutput output(pipe_fds[1]);
    output.write("lost");
    output.flush();
    output.write(std::string(20000, 'q'));
  }
  close(pipe_fds[1]);
  sigaction(SIGPIPE, &saved, nullptr);
}

}  // namespace
}  // namespace quilmb::system
