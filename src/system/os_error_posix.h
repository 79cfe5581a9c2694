// What the POSIX files add to os_error.h: the table from errno to the run's
// error numbers, and the rule that a call cut short by a signal is simply
// made again. Only *_posix.cc and *_linux.cc files include it.
#pragma once

#include <cerrno>

#include "rt/error.h"

namespace quilmb::system {

// The error number for errno value err met by a file operation.
int error_for_errno(int err);

// That error number with the system's words for err as its reason.
rt::RunError errno_error(int err);

// Throws errno_error(err).
[[noreturn]] void fail_for_errno(int err = errno);
// Throws number with the system's words for err as its reason.
[[noreturn]] void fail_with_reason(int number, int err);

// Makes the call until it is not interrupted by a signal (-1 with EINTR);
// returns its last result, errno as the call left it.
template <typename Call>
auto retry_on_interrupt(Call&& call) {
  auto result = call();
  while (result == -1 && errno == EINTR) result = call();
  return result;
}

}  // namespace quilmb::system
