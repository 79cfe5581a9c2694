#include "launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace quilmb::testing {

namespace {

int exit_code_of(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, between fork and exec.
[[noreturn]] void start(const Launch& launch, std::vector<char*>& argv, int pipe_write,
                        int pipe_read) {
  if (chdir(launch.dir.c_str()) != 0) _exit(126);
  // The program must set up its own signal handling, whatever the test has.
  signal(SIGPIPE, SIG_DFL);
  const int null = open("/dev/null", O_RDONLY);
  dup2(null, STDIN_FILENO);
  close(null);
  switch (launch.output) {
    case StandardOutput::kPipe:
    case StandardOutput::kClosedPipe:
      dup2(pipe_write, STDOUT_FILENO);
      break;
    case StandardOutput::kFullDisk: {
      const int full = open("/dev/full", O_WRONLY);
      dup2(full, STDOUT_FILENO);
      close(full);
      break;
    }
    case StandardOutput::kClosed:
      close(STDOUT_FILENO);
      break;
  }
  if (pipe_write != STDOUT_FILENO) close(pipe_write);
  close(pipe_read);
  execvp(argv[0], argv.data());
  _exit(127);
}

// The prefix, then env(1) setting up the clock, the fault library and the
// launch's settings, then the command.
std::vector<std::string> arguments_of(const Launch& launch) {
  std::vector<std::string> args = launch.prefix;
  args.push_back("env");
  std::string preload = QUILMB_LIBFAKETIME;
  if (launch.faults) {
    preload = std::string(QUILMB_FAULT_LIBRARY) + ":" + preload;
    args.push_back("QUILMB_FAULT_DIR=" + launch.dir);
  }
  args.push_back("LD_PRELOAD=" + preload);
  args.push_back("FAKETIME=@" + launch.when);
  args.insert(args.end(), launch.env.begin(), launch.env.end());
  args.insert(args.end(), launch.command.begin(), launch.command.end());
  return args;
}

}  // namespace

std::vector<std::string> program_command() {
  const char* program = std::getenv("QUILMB_PROGRAM");
  if (program == nullptr || *program == '\0') return {QUILMB_BINARY};
  std::vector<std::string> words;
  std::istringstream text(program);
  for (std::string word; text >> word;) words.push_back(word);
  return words;
}

bool program_is_windows() { return program_command().back().ends_with(".exe"); }

Child::Child(const Launch& launch) {
  std::vector<std::string> args = arguments_of(launch);
  std::vector<char*> argv = pointers_to(args);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) start(launch, argv, fds[1], fds[0]);
  close(fds[1]);
  if (launch.output == StandardOutput::kPipe) {
    output_fd_ = fds[0];
  } else {
    close(fds[0]);
  }
}

Child::~Child() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (output_fd_ >= 0) close(output_fd_);
}

bool Child::wait_until_stopped() {
  int status = 0;
  if (waitpid(pid_, &status, WUNTRACED) != pid_) throw std::runtime_error("waitpid");
  if (WIFSTOPPED(status)) return true;
  ended_ = true;
  exit_code_ = exit_code_of(status);
  return false;
}

void Child::send(int signal_number) const { kill(pid_, signal_number); }

Board::Result Child::finish() {
  Board::Result result;
  if (output_fd_ >= 0) {
    char buffer[4096];
    for (ssize_t n; (n = read(output_fd_, buffer, sizeof buffer)) > 0;) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (!ended_) {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) throw std::runtime_error("waitpid");
    ended_ = true;
    exit_code_ = exit_code_of(status);
  }
  result.exit_code = exit_code_;
  return result;
}

Board::Result run(const Launch& launch) { return Child(launch).finish(); }

}  // namespace quilmb::testing
