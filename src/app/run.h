// The run: banner, configuration, user scan, shares and both bulletins, with
// the progress display following each stage. A failure leaves it as a
// RunError carrying the stage that failed.
#pragma once

#include "app/termination.h"
#include "rt/console.h"

namespace quilmb::app {

void run(rt::Console& console);

// The run ended as it ends: by the normal end, or by the error report of
// its failure (memory running out is Out of string space). Returns the exit
// code.
int run_to_end(rt::Console& console, const ReportEnd& report_end);

}  // namespace quilmb::app
