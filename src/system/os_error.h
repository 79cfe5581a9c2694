// The failures that carry the system's words, the same on every platform:
// the system's last error by the platform's table, or one of the run's own
// refusals.
#pragma once

#include <string_view>

#include "rt/error.h"

namespace quilmb::system {

// Throws number with these words as its reason.
[[noreturn]] void fail_with_reason(int number, std::string_view reason);

// Throws the error number of the system's last failed call (errno on POSIX,
// GetLastError() on Windows) with the system's words for it as the reason.
[[noreturn]] void fail_for_last_error();

// The reasons of the run's own refusals of a file, in the same words on
// every platform.
inline constexpr std::string_view kIsADirectory = "Is a directory";
inline constexpr std::string_view kNotARegularFile = "Not a regular file";
inline constexpr std::string_view kReadOnlyFile = "Read-only file";

// Runs body as the opening of the file named dos_name: a failure is the
// opening's, and names the file.
template <typename Body>
auto opening(std::string_view dos_name, Body&& body) {
  return rt::about_file(dos_name, [&] { return rt::at_operation(rt::Operation::kOpen, 0, body); });
}

}  // namespace quilmb::system
