// Arithmetic rules of the run: values are single-precision reals, every
// formula is worked out exactly (in double) and rounded once when stored.
#pragma once

#include <cstdint>

namespace quilmb::rt {

// The single nearest to value (ties to even); Overflow when it is too large
// for single precision.
float store(double value);

// dividend / divisor rounded once to single. Zero by zero is Overflow, any
// other value by zero is Division by zero.
float divide(double dividend, double divisor);

// The nearest whole number, halves to the even neighbour; Overflow outside
// -32768..32767 (so -32768.5 gives -32768 and 32767.5 fails).
std::int16_t to_int16(double value);

// The largest whole number not above value.
double round_down(double value);

}  // namespace quilmb::rt
