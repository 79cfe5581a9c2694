// The number-reading rule applied to the date pieces of a user record.
#pragma once

#include <string_view>

namespace quilmb::stats {

// The value of text by the number-reading rule, rounded to single; Type
// mismatch when a "%" or "&" after the number rejects it.
float read_number(std::string_view text);

}  // namespace quilmb::stats
