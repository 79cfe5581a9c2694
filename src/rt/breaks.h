// Break handling for the length of a run: Ctrl-C does not interrupt it, a
// broken standard output does not end it, and a run ended by a signal takes
// its unfinished bulletin with it and gives the terminal back.
#pragma once

namespace quilmb::rt {

// One at a time: the system's handling at its start comes back at its end.
class BreakGuard {
 public:
  BreakGuard();
  ~BreakGuard();
  BreakGuard(const BreakGuard&) = delete;
  BreakGuard& operator=(const BreakGuard&) = delete;
};

}  // namespace quilmb::rt
