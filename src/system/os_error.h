// The table from POSIX errors (errno) to the run's error numbers, the failures
// that carry the system's words, and the rule that a system call cut short by
// a signal is simply made again. Windows has its table in windows_system.h.
#pragma once

#include <cerrno>
#include <string_view>

namespace quilmb::system {

// The error number for errno value err met by a file operation.
int error_for_errno(int err);

// Throws that error number with the system's words for err as its reason.
[[noreturn]] void fail_for_errno(int err = errno);
// Throws number with the system's words for err as its reason.
[[noreturn]] void fail_with_reason(int number, int err);
// Throws number with these words as its reason.
[[noreturn]] void fail_with_reason(int number, std::string_view reason);

// Makes the call until it is not interrupted by a signal (-1 with EINTR);
// returns its last result, errno as the call left it.
template <typename Call>
auto retry_on_interrupt(Call&& call) {
  auto result = call();
  while (result == -1 && errno == EINTR) result = call();
  return result;
}

}  // namespace quilmb::system
