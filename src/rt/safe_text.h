// Bytes of a name or a line shown in text meant for people: nothing in it
// can move a cursor, change colours or break the line.
#pragma once

#include <string>
#include <string_view>

namespace quilmb::rt {

// Printable ASCII as it is; every other byte as \xNN (upper-case hex).
std::string safe_text(std::string_view bytes);

}  // namespace quilmb::rt
