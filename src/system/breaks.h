// Break handling for the length of a run: Ctrl-C does not interrupt it, a
// broken standard output does not end it, and a run ended by SIGTERM, SIGHUP
// or SIGQUIT (Ctrl-\) takes its unfinished bulletins with it and gives the
// terminal back (on Windows: Ctrl-C and Ctrl-Break are ignored, and closing
// the console does the same). On POSIX a new bulletin has no name until it
// is complete, so a SIGKILL or a power cut leaves at most the one named for
// the instant before its rename, which the next run clears.
#pragma once

namespace quilmb::system {

// One at a time: the system's handling at its start comes back at its end.
class BreakGuard {
 public:
  BreakGuard();
  ~BreakGuard();
  BreakGuard(const BreakGuard&) = delete;
  BreakGuard& operator=(const BreakGuard&) = delete;
};

}  // namespace quilmb::system
