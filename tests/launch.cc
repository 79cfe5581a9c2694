/*
 * Runs a command as the test's own child process and collects its standard output and exit code. A
 * Launch is first flattened into one list of words; Child's constructor forks with it, start()
 * wires the descriptors and execs, and finish() drains the pipe and reaps. Once a child is reaped,
 * its process number is used one last time, to remove the clock objects named after it. Which
 * program and libraries are used comes from environment variables, with this build's own as
 * defaults.
 */
#include "launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace quilmb::testing {

namespace {

// Takes the status of a process that ended, not of one that stopped. Death by a signal is reported
// as shells do: SIGKILL, 9, gives 137.
int exit_code_of(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// faketime's library shares its clock through a semaphore and a shared
// memory object named by process number, made exclusively at start and
// removed at exit. A run ended by a signal leaves them, and so does root's
// run that became the board's user, who may not remove root's; a later
// process given the same number then fails to start: they are removed once
// the run is gone, and those of runs long gone when the first test starts.
void forget_clock_of(pid_t pid) {
  const std::string number = std::to_string(pid);
  unlink(("/dev/shm/faketime_shm_" + number).c_str());
  unlink(("/dev/shm/sem.faketime_sem_" + number).c_str());
}

void forget_clocks_of_ended_runs() {
  DIR* shm = opendir("/dev/shm");
  if (shm == nullptr) return;
  while (const dirent* entry = readdir(shm)) {
    const std::string_view name = entry->d_name;
    for (const std::string_view prefix : {"faketime_shm_", "sem.faketime_sem_"}) {
      if (!name.starts_with(prefix)) continue;
      const pid_t pid = std::atoi(std::string(name.substr(prefix.size())).c_str());
      // Signal 0 only probes. ESRCH alone proves the process gone, since EPERM means it lives
      // under another user; atoi's 0 for a name without a number is left out, as kill would take
      // it for the caller's process group.
      if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) forget_clock_of(pid);
    }
  }
  closedir(shm);
}

int ended(pid_t pid, int status) {
  forget_clock_of(pid);
  return exit_code_of(status);
}

// The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
// until exec. execvp needs the null at the end.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, between fork and exec.
[[noreturn]] void start(const Launch& launch, std::vector<char*>& argv, int pipe_write,
                        int pipe_read) {
  // 126 and 127 tell a directory that can't be entered from a command that can't be run. _exit
  // keeps the child from flushing output buffers copied from the test.
  if (chdir(launch.dir.c_str()) != 0) _exit(126);
  // The program must set up its own signal handling, whatever the test has.
  signal(SIGPIPE, SIG_DFL);
  const int null = open("/dev/null", O_RDONLY);
  dup2(null, STDIN_FILENO);
  close(null);
  switch (launch.output) {
    case StandardOutput::kPipe:
    case StandardOutput::kClosedPipe:
      // The copy made by dup2 lacks the close-on-exec flag, so it survives the exec. The two pipe
      // cases differ only in the parent, which keeps or closes the reading end.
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
  std::string preload = launch.fake_clock;
  // The loader searches preloaded libraries in order, so the fault library's functions come before
  // the clock's.
  if (launch.faults) preload = launch.fault_library + ":" + preload;
  const std::vector<std::string> clock = with_fake_clock(preload, "@" + launch.when);
  args.insert(args.end(), clock.begin(), clock.end());
  if (launch.faults) args.push_back("QUILMB_FAULT_DIR=" + launch.dir);
  // env(1) takes words as settings up to the first without "=", so these must precede the command.
  args.insert(args.end(), launch.env.begin(), launch.env.end());
  args.insert(args.end(), launch.command.begin(), launch.command.end());
  return args;
}

// A variable set to nothing counts as unset.
std::string setting_or(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : otherwise;
}

}  // namespace

std::vector<std::string> command_line(const Launch& launch) { return arguments_of(launch); }

std::vector<std::string> program_command() {
  const char* program = std::getenv("QUILMB_PROGRAM");
  if (program == nullptr || *program == '\0') return {QUILMB_BINARY};
  std::vector<std::string> words;
  std::istringstream text(program);
  for (std::string word; text >> word;) words.push_back(word);
  return words;
}

bool program_is_windows() { return program_command().back().ends_with(".exe"); }

// Compares words, not files: another spelling of the same path counts as another build.
bool program_is_another_build() {
  return program_command() != std::vector<std::string>{QUILMB_BINARY};
}

std::string program_fake_clock() {
  return setting_or("QUILMB_PROGRAM_FAKE_CLOCK", QUILMB_FAKE_CLOCK);
}

std::string program_fault_library() {
  return setting_or("QUILMB_PROGRAM_FAULT_LIBRARY", QUILMB_FAULT_LIBRARY);
}

std::vector<std::string> with_fake_clock(const std::string& fake_clock,
                                         const std::string& faketime) {
  return {"env", "-u", "FAKETIME_SHARED", "LD_PRELOAD=" + fake_clock, "FAKETIME=" + faketime};
}

Launch with_native_build(Launch launch) {
  const std::size_t program_words = program_command().size();
  launch.command.erase(launch.command.begin(),
                       launch.command.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                    program_words, launch.command.size())));
  launch.command.insert(launch.command.begin(), QUILMB_BINARY);
  launch.fake_clock = QUILMB_FAKE_CLOCK;
  launch.fault_library = QUILMB_FAULT_LIBRARY;
  return launch;
}

Child::Child(const Launch& launch) {
  static const bool forgotten = (forget_clocks_of_ended_runs(), true);
  (void)forgotten;
  // Built before the fork, so that the child need not allocate memory while another thread's lock
  // may be held.
  std::vector<std::string> args = arguments_of(launch);
  std::vector<char*> argv = pointers_to(args);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) start(launch, argv, fds[1], fds[0]);
  // With this end open in the parent, finish() would never see the end of the output.
  close(fds[1]);
  if (launch.output == StandardOutput::kPipe) {
    output_fd_ = fds[0];
  } else {
    close(fds[0]);
  }
}

Child::~Child() {
  // A reaped process number may already belong to another process, so it must not be signalled.
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    forget_clock_of(pid_);
  }
  if (output_fd_ >= 0) close(output_fd_);
}

bool Child::wait_until_stopped() {
  int status = 0;
  if (waitpid(pid_, &status, WUNTRACED) != pid_) throw std::runtime_error("waitpid");
  if (WIFSTOPPED(status)) return true;
  // This wait has consumed the exit status, so it's kept for finish().
  ended_ = true;
  exit_code_ = ended(pid_, status);
  return false;
}

void Child::send(int signal_number) const { kill(pid_, signal_number); }

Board::Result Child::finish() {
  Board::Result result;
  if (output_fd_ >= 0) {
    char buffer[4096];
    // Output is drained before waiting: a child blocked on a full pipe would never exit. A stopped
    // child must be continued or killed first.
    for (ssize_t n; (n = read(output_fd_, buffer, sizeof buffer)) > 0;) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (!ended_) {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) throw std::runtime_error("waitpid");
    ended_ = true;
    exit_code_ = ended(pid_, status);
  }
  result.exit_code = exit_code_;
  return result;
}

Board::Result run(const Launch& launch) { return Child(launch).finish(); }

}  // namespace quilmb::testing
