// The warning of a file or directory of the board that everyone may write.
#pragma once

#include <string>
#include <string_view>

#include "system/open_to_everyone.h"

namespace quilmb::stats {

// The word as one argument of a POSIX shell's command: as it is where no
// byte in it means anything to the shell, else between single quotes (a '
// as '\''); a relative name that starts with - after ./, so that it is no
// option.
std::string shell_word(std::string_view word);

// "quilmb: PATH: warning: ..." and the command that takes the right away,
// ended by LF; for a shared directory, where to keep the files instead.
std::string open_to_everyone_warning(const system::OpenToEveryone& found);

}  // namespace quilmb::stats
