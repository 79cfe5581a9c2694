// Break handling for the length of a run: Ctrl-C does not interrupt it, a
// broken standard output does not end it, and a run ended by SIGTERM, SIGHUP
// or SIGQUIT (Ctrl-\) takes its unfinished bulletins with it and gives the
// terminal back. A new bulletin has no name until it is complete, so a
// SIGKILL or a power cut leaves at most the one named for the instant before
// its rename, which the next run clears.
#pragma once

#include <signal.h>

namespace quilmb::rt {

class BreakGuard {
 public:
  BreakGuard();
  ~BreakGuard();  // the dispositions saved at start come back
  BreakGuard(const BreakGuard&) = delete;
  BreakGuard& operator=(const BreakGuard&) = delete;

 private:
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_pipe_ {};
  struct sigaction saved_terminate_ {};
  struct sigaction saved_hangup_ {};
  struct sigaction saved_quit_ {};
};

}  // namespace quilmb::rt
