// Whole runs of build/quilmb with what the reliability tests change around
// them: the environment (the fault library), where standard output goes, a
// command in front (another user), and a run that stops itself so that the
// test can act on the board or send it a signal.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "board.h"

namespace quilmb::testing {

enum class StandardOutput {
  kPipe,        // read by the test
  kClosedPipe,  // a pipe whose reader has gone, as in `quilmb | head -n 1`
  kFullDisk,    // /dev/full
  kClosed,      // no descriptor 1 at all
};

// The program under test: QUILMB_PROGRAM, its words separated by blanks (such
// as "wine64 build-windows/quilmb.exe"), else build/quilmb.
std::vector<std::string> program_command();
// Whether the program under test is the Windows build.
bool program_is_windows();
// What LD_PRELOAD takes to fake the clock of the program under test, and its
// fault library: for a program built for another processor, those built for
// it (QUILMB_PROGRAM_FAKE_CLOCK, QUILMB_PROGRAM_FAULT_LIBRARY), else this
// build's.
std::string program_fake_clock();
std::string program_fault_library();

// env(1) in front of a command, to fake its clock from FAKETIME as faketime
// reads it (such as "2026-12-22 12:00:00", a clock that stands there).
// faketime's state, which a parent under faketime passes on in
// FAKETIME_SHARED, stays behind: a child of another word size would take it
// for its own and hang.
std::vector<std::string> with_fake_clock(const std::string& fake_clock,
                                         const std::string& faketime);

// The clock starts at `when` (the tests' usual 2026-12-22 12:00:00) through faketime's
// library, preloaded by env(1) right before the command: faketime's wrapper
// would stand between the test and the run, which must be the test's own
// process to be stopped, and a prefix that changes the user must not see it.
struct Launch {
  explicit Launch(std::string run_dir, bool with_faults = false)
      : dir(std::move(run_dir)), faults(with_faults) {}

  std::string dir;                  // the run's current directory
  bool faults = false;              // preload the fault library for the board in dir
  std::vector<std::string> env;     // NAME=value, for the command
  std::vector<std::string> prefix;  // runs the rest, e.g. setpriv as another user
  std::vector<std::string> command = program_command();
  std::string fake_clock = program_fake_clock();        // for the command
  std::string fault_library = program_fault_library();  // for the command
  std::string when = "2026-12-22 12:00:00";  // local time the clock starts at
  StandardOutput output = StandardOutput::kPipe;
};

// The launch, whose command is the program under test and its arguments,
// run by this build's own quilmb instead, with this build's libraries: the PC
// build, whose results a build for another processor must give byte for byte.
Launch with_native_build(Launch launch);
// Whether the program under test is another build than this one's quilmb.
bool program_is_another_build();

class Child {
 public:
  explicit Child(const Launch& launch);
  ~Child();  // a child still there is killed
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits until the child has stopped itself; false when it ended instead.
  bool wait_until_stopped();
  void send(int signal_number) const;
  // Reads standard output to its end and waits for the exit.
  Board::Result finish();

 private:
  pid_t pid_ = -1;
  int output_fd_ = -1;
  bool ended_ = false;
  int exit_code_ = -1;
};

Board::Result run(const Launch& launch);

// The words of the launch's command line as run() runs them (prefix, env(1)
// with the clock and faults, the command), for a run started by other means
// such as a pseudo-terminal.
std::vector<std::string> command_line(const Launch& launch);

}  // namespace quilmb::testing
