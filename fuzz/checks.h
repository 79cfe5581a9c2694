// Invariants over arbitrary input bytes, for libFuzzer and for the replay of
// the seed corpus and of every input that once broke one. Each check runs
// the input through real parts of the program, in memory, and returns what
// went wrong, or nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quilmb::testing {

using Broken = std::optional<std::string>;

// The input is the whole of QUILMB.CFG.
Broken check_config_lines(std::string_view input);

// The input is a date piece (any length) for the number-reading rule.
Broken check_read_number(std::string_view input);

// The input is a board: two bytes giving the length of the configuration
// (modulo what is there), three bytes for today's month, day and two-digit
// year, the configuration bytes, then the users' last-call dates, 8 bytes a
// record, the first record's never read.
Broken check_pipeline(std::string_view input);

}  // namespace quilmb::testing
