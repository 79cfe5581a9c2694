/*
 * Runs a command on a pseudo-terminal and keeps what it prints as a screen that tests can search.
 * The constructor forks the child, and the waiting methods all go through pump_until, which calls
 * pump to move output from the master side into screen_. The screen therefore advances only while
 * a test waits. The exit status is collected once, in running, and kept in status_ for
 * wait_for_exit and the destructor.
 */
#include "pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace quilmb::testing {

namespace {

using Clock = std::chrono::steady_clock;

// A child ended by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
int exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  return 128 + WTERMSIG(wait_status);
}

}  // namespace

PtySession::PtySession(const PtyCommand& command) : screen_(command.rows, command.columns) {
  if (command.argv.empty()) throw std::invalid_argument("no command");
  // Everything the child needs is made before the fork.
  std::vector<char*> argv;
  for (const std::string& argument : command.argv) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  const std::string directory = command.directory.string();

  winsize size{};
  size.ws_row = static_cast<unsigned short>(command.rows);
  size.ws_col = static_cast<unsigned short>(command.columns);
  child_ = forkpty(&master_, nullptr, nullptr, &size);
  if (child_ < 0) throw std::runtime_error("forkpty failed");
  if (child_ == 0) {
    // The child leaves by _exit, so that it neither runs the test process's exit handlers nor
    // flushes its copied buffers a second time.
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
  }
}

PtySession::~PtySession() {
  // Once status_ is set the child has been reaped and its id may belong to another process, so it
  // must not be signalled.
  if (!status_ && child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtySession::pump(std::chrono::milliseconds wait) {
  pollfd ready{master_, POLLIN, 0};
  const int events = poll(&ready, 1, static_cast<int>(wait.count()));
  // A timeout is not the end of the output, so the caller may go on pumping.
  if (events <= 0) return true;
  char buffer[4096];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got > 0) {
    screen_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    return true;
  }
  if (got < 0 && errno == EINTR) return true;
  output_ended_ = true;  // EIO once every holder of the terminal has closed it
  return false;
}

template <typename Done>
bool PtySession::pump_until(Done done, std::chrono::seconds deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  // The condition is tested before the end of output and the deadline, so text already on the
  // screen counts even after the child has closed the terminal.
  while (!done()) {
    if (output_ended_ || Clock::now() >= end) return false;
    pump(std::chrono::milliseconds(20));
  }
  return true;
}

bool PtySession::screen_has(std::string_view text) const {
  for (int row = 1; row <= screen_.rows(); ++row) {
    if (screen_.row_text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

bool PtySession::wait_for_text(std::string_view text, std::chrono::seconds deadline) {
  return pump_until([&] { return screen_has(text); }, deadline);
}

bool PtySession::wait_for_key_wait(std::chrono::seconds deadline) {
  // On Linux the master side reports the modes the child has set, so echo switched off shows that
  // it has begun to read single keys.
  const auto echo_off = [this] {
    termios modes{};
    return tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ECHO) == 0;
  };
  return pump_until(echo_off, deadline);
}

std::optional<int> PtySession::wait_for_exit(std::chrono::seconds deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  // The condition never holds, so this drains output until it ends or time runs out. Without it a
  // child could block on a full terminal and never exit.
  pump_until([] { return false; }, deadline);
  while (running()) {
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

bool PtySession::running() {
  if (status_) return false;
  int wait_status = 0;
  // With WNOHANG the result is 0 while the child still runs.
  if (waitpid(child_, &wait_status, WNOHANG) != child_) return true;
  status_ = exit_status(wait_status);
  return false;
}

void PtySession::send(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t written = write(master_, keys.data(), keys.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    // A write may take only part of the keys, so the rest goes out in the next round.
    keys.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PtySession::signal(int number) const { kill(child_, number); }

}  // namespace quilmb::testing
