// Bytes of a name or a line shown in text meant for people: nothing in it
// can move a cursor, change colours or break the line, and no line runs on
// without end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quilmb::rt {

// The most a value shows: a name of line 4 may be 32 KiB of bytes, each
// shown four times as long; a path as long as a file system takes shows
// whole.
inline constexpr std::size_t kValueBound = 400;

// The most bytes a line quilmb writes for people (on a terminal, to
// standard error and so a cron job's mail, the log, the journal) may take,
// its priority prefix and its LF included. A mail line takes 998, and the
// journal splits a line only beyond its LineMax, whose least is far above.
inline constexpr std::size_t kLineBound = 900;

// Printable ASCII as it is; every other byte as \xNN (upper-case hex). A
// value whose shown form would pass bound shows as much of it as fits with
// "...[N bytes]", N its length in bytes; no \xNN is cut in two.
std::string safe_text(std::string_view bytes, std::size_t bound = kValueBound);

// Each line of text (ended by LF, the last one perhaps not) at most
// kLineBound bytes: a longer one cut, not inside a UTF-8 character, and
// ended by "...[N bytes]", N the line's length without its LF, then its LF.
std::string bounded_lines(std::string_view text);

}  // namespace quilmb::rt
