// A name or path as one argument of a command that the explanation of a
// failure suggests, so that pasting the command runs it on that name and
// nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quilmb::rt {

// The shell a suggested command is written for: a POSIX shell, or Windows'
// cmd (whose quoting PowerShell takes too, for what is left unquoted).
enum class CommandShell : std::uint8_t { kPosix, kWindows };

// The most a name shows in a command before it is cut short.
inline constexpr std::size_t kArgumentBound = 160;

// The value as it stands where it needs no quotes, else quoted: POSIX's
// '...' (a ' as '\''), Windows' "..." (with / as \). A relative name that
// starts with - goes after ./ on POSIX, so that it is no option. Where the
// command could not be pasted as it shows, the value is followed by a note
// that says why: a byte shown as \xNN (a control byte, a newline, a byte
// outside ASCII: a line cannot hold them as they are), a name cut short,
// and on Windows a % $ backtick or ", which cmd and PowerShell read as their
// own even between quotes. On POSIX the note is a comment ("# ..."): pasted, the
// command makes at most the name as it shows, between its quotes, and the
// rest of the line runs nothing; on Windows it stands in brackets.
std::string command_argument(std::string_view value, CommandShell shell);

}  // namespace quilmb::rt
