// The rules of a DOS name that hold on every platform.
#pragma once

#include <string_view>

namespace quilmb::dos {

bool is_separator(char byte);  // '\' or '/'

// A letter and a colon in the first two bytes.
bool has_drive_letter(std::string_view name);

// Bad file name for an empty name, a byte below 32, one of
// " + , ; < = > [ ] | * ?, or a colon other than one after a drive letter;
// each with its explanation (an LF apart from the other bytes: the mark of
// LF line ends).
void check_name_bytes(std::string_view name);

}  // namespace quilmb::dos
