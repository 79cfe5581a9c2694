// Number and text formatting rules of the bulletins. Texts are byte strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quilmb::rt {

// The most bytes a text holds.
inline constexpr std::size_t kLongestText = 32767;

// Sign position (blank or "-") and up to 7 significant digits, plain or in
// exponent form: 42 -> " 42", 0.5 -> " .5", 1e7 -> " 1E+07".
std::string number_text(float value);

// Drops the bytes 32 at the start; no other byte is a blank.
std::string trim_leading_blanks(std::string_view text);

// The six bytes of " ###.#", rounded by the second decimal of the exact
// value the single holds; "%" and all digits when it does not fit (from 10^7
// on, "%" and the exponent form of number_text). A "-" takes a position.
std::string format_share(float value);

// n blanks; Illegal function call for a negative n or one past the 32,767
// bytes a text holds.
std::string blank_run(int n);

// n copies of the first byte of text; Illegal function call for an n that
// blank_run refuses or for an empty text (whatever n is).
std::string char_run(int n, std::string_view text);

// Number of bytes; Illegal function call past the 32,767 bytes a text holds.
int text_length(std::string_view text);

}  // namespace quilmb::rt
