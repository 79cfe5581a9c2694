/*
 * Runs the size query and the key wait on a pseudo-terminal, whose master end plays the keyboard.
 * The wait blocks its caller, so a second thread types; it takes the loss of echo as the sign that
 * the wait has set its modes. A flag set after the wait stops that thread if the wait ends early.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "system/terminal.h"

namespace quilmb::system {
namespace {

// A pseudo-terminal pair, as the program's terminal would be.
class Pty {
 public:
  explicit Pty(int rows = 25, int columns = 80) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  bool echoing() const {
    termios modes{};
    tcgetattr(master, &modes);
    return (modes.c_lflag & ECHO) != 0;
  }
  int master = -1;
  int slave = -1;
};

TEST(TerminalDevice, SizeAndKindOfTheDevice) {
  Pty pty(30, 100);
  EXPECT_TRUE(is_terminal(pty.slave));
  EXPECT_EQ(terminal_size(pty.slave), (rt::TerminalSize{30, 100}));

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  EXPECT_FALSE(is_terminal(pipe_fds[1]));
  // A pipe has no window size to ask for, so this is the fallback.
  EXPECT_EQ(terminal_size(pipe_fds[1]), (rt::TerminalSize{25, 80})) << "a standard screen";
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

TEST(TerminalDevice, TheKeyWaitDiscardsEarlierKeysAndTakesCtrlC) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  ASSERT_EQ(write(pty.master, "typed ahead", 11), 11);

  std::atomic<bool> waited = false;
  std::atomic<bool> sent = false;
  std::thread typist([&] {
    while (pty.echoing() && !waited) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (waited) return;
    sent = true;
    // Sent before the modes change, these bytes would be discarded with the earlier keys. Byte 3
    // is read as the key; zz is left for the wait's closing flush.
    EXPECT_EQ(write(pty.master, "\x03zz", 3), 3);  // Ctrl-C and the tail of a longer key
  });
  wait_for_key(pty.slave);
  waited = true;
  typist.join();
  EXPECT_TRUE(sent) << "the wait ended on a key typed before it";

  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the modes come back";

  // Without ICANON, and with VMIN and VTIME both 0, a read that finds no input returns 0 at once
  // instead of blocking.
  after.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  after.c_cc[VMIN] = 0;
  after.c_cc[VTIME] = 0;
  tcsetattr(pty.slave, TCSANOW, &after);
  char left = 0;
  EXPECT_EQ(read(pty.slave, &left, 1), 0) << "nothing typed is left for the shell";
}

}  // namespace
}  // namespace quilmb::system
