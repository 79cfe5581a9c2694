// What a failure shows: the report line on standard output, and the line on
// standard error that explains it.
#pragma once

#include <string>

#include "rt/error.h"

namespace quilmb::rt {

// The message, " in module QUILMB10 at address " and the place, without the line ends.
std::string report_line(const RunError& error);
// CR LF, the report line, CR LF.
std::string report_text(const RunError& error);

// "quilmb: NAME: cannot ACTION: REASON", the line that explains a failure
// beside the report; the name's bytes shown safely, the reason the system's
// or else the report's message.
std::string explanation_text(const RunError& error);

}  // namespace quilmb::rt
