// The warning of a file or directory of the board that everyone may write.
#pragma once

#include <string>

#include "system/open_to_everyone.h"

namespace quilmb::stats {

// "quilmb: PATH: warning: ..." and the command that takes the right away,
// ended by LF; for a shared directory, where to keep the files instead.
std::string open_to_everyone_warning(const system::OpenToEveryone& found);

}  // namespace quilmb::stats
