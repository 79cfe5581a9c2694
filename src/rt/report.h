// What a failure shows: the report line on standard output, and the line on
// standard error that explains it.
#pragma once

#include <string>
#include <string_view>

#include "rt/error.h"
#include "rt/explanation.h"

namespace quilmb::rt {

// The message, " in module QUILMB10 at address " and the place, without the line ends.
std::string report_line(const RunError& error);
// CR LF, the report line, CR LF.
std::string report_text(const RunError& error);

// The row of the explanation table that tells the failure: the one its site
// chose, else the one its number and place call for (a missing QUILMB.CFG,
// a file short of lines, a refusal of the system by its kind), else kNone.
Explanation explanation_of(const RunError& error);

// "quilmb: " and the line of the failure's row, ended by LF: for most rows
// "NAME: cannot ACTION: " and the cause, the system's words where it gave
// them, then what to do. A failure of no row gets "NAME: cannot ACTION:
// REASON". Names, reasons and facts show their bytes safely.
std::string explanation_text(const RunError& error);

// "quilmb: " and the line of a warning's row about the file, shown safely
// (and as a command's word where the line puts it in one), ended by LF.
std::string warning_text(Explanation warning, std::string_view file);

}  // namespace quilmb::rt
