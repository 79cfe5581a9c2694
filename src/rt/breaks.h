// Break handling for the length of a run: Ctrl-C does not interrupt it, a
// broken standard output does not end it, and a run ended by a signal takes
// its unfinished bulletin with it and gives the terminal back.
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
};

}  // namespace quilmb::rt
