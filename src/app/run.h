// The run: banner, configuration, user scan, shares and both bulletins, with
// the progress display following each stage. A failure leaves it as a
// RunError carrying the stage that failed; a run that succeeds returns its
// warnings, lines for standard error (none: empty).
#pragma once

#include <string>

#include "app/termination.h"
#include "cli/options.h"
#include "rt/console.h"

namespace quilmb::app {

// place: where the board is, and whom root's run may trust there.
std::string run(rt::Console& console, const cli::BoardPlace& place);

// The run ended as it ends: by the normal end, or by the error report of
// its failure (memory running out is Out of string space).
RunEnd run_to_end(rt::Console& console, const cli::BoardPlace& place,
                  const ReportEnd& report_end);

}  // namespace quilmb::app
