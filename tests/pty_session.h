// A command run under a new pseudo-terminal whose output is read into an
// emulated screen of the same size: what a user would see on a terminal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vterm_screen.h"

namespace quilmb::testing {

struct PtyCommand {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH
  std::filesystem::path directory;
  int rows = 25;
  int columns = 80;
};

class PtySession {
 public:
  // Starts the command with standard input, output and error on the pty.
  explicit PtySession(const PtyCommand& command);
  // A child still running is killed.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads output until the text is on the screen; false when the command
  // ended or the deadline passed without it.
  bool wait_for_text(std::string_view text, std::chrono::seconds deadline = kDeadline);
  // Reads output until the command has switched echo off on its terminal, as
  // it does to wait for a key; false when it ended or the deadline passed.
  bool wait_for_key_wait(std::chrono::seconds deadline = kDeadline);
  // Reads output until the command ends: its exit status, 128 + the signal
  // number when a signal ended it, nullopt at the deadline.
  std::optional<int> wait_for_exit(std::chrono::seconds deadline = kDeadline);
  bool running();

  void send(std::string_view keys);
  void signal(int number) const;

  const VtermScreen& screen() const { return screen_; }
  // The emulator itself, to see how it takes bytes after the command ended.
  VtermScreen& screen() { return screen_; }
  TerminalCell cell(int row, int column) const { return screen_.cell(row, column); }
  std::string row_text(int row) const { return screen_.row_text(row); }
  int cursor_row() const { return screen_.cursor_row(); }
  int cursor_column() const { return screen_.cursor_column(); }

  static constexpr std::chrono::seconds kDeadline{60};

 private:
  // Reads what is there within the wait; false once the output has ended.
  bool pump(std::chrono::milliseconds wait);
  template <typename Done>
  bool pump_until(Done done, std::chrono::seconds deadline);
  bool screen_has(std::string_view text) const;

  VtermScreen screen_;
  int master_ = -1;
  pid_t child_ = -1;
  std::optional<int> status_;
  bool output_ended_ = false;
};

}  // namespace quilmb::testing
