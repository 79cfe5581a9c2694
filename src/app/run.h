// The run: the sequence of stages watched by the progress display (none for
// a quiet run), its bulletins replaced, its outcome kept for the log and the
// journal. A run that succeeds ends with its warnings, lines for
// standard error; one that fails, with its first failure's report.
#pragma once

#include "app/termination.h"
#include "cli/options.h"
#include "rt/console.h"
#include "system/run_walks.h"

namespace quilmb::app {

// The run ended as it ends: by the normal end, or by the error report of
// its failure (memory running out is Out of string space).
// place: where the board is, and whom root's run may trust there. walks:
// the run's, set by its board's user, for the log after it too.
RunEnd run_to_end(rt::Console& console, const cli::BoardPlace& place, const ReportEnd& report_end,
                  system::RunWalks& walks);

}  // namespace quilmb::app
