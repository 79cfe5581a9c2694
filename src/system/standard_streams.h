// The run's standard streams by the descriptors every system gives them (the
// C runtime's on Windows), so that the program names them without a header
// of the host's.
#pragma once

namespace quilmb::system {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

}  // namespace quilmb::system
