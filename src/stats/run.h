// The run: banner, configuration, user scan, shares and both bulletins, with
// the progress display following each stage. A failure leaves it as a
// RunError carrying the stage that failed.
#pragma once

#include "rt/console.h"

namespace quilmb::stats {

void run(rt::Console& console);

}  // namespace quilmb::stats
