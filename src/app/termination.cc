#include "app/termination.h"

#include "rt/report.h"
#include "system/fd_output.h"
#include "system/standard_streams.h"
#include "system/terminal.h"

namespace quilmb::app {

namespace {

// A fixed busy count before the key wait, as the board expects.
void pause_briefly() {
  [[maybe_unused]] volatile int step_taken = 0;
  for (int step = 0; step < 200 * 1000; ++step) step_taken = step;
}

}  // namespace

bool explains_on_standard_error() {
  return system::is_open(system::kStandardError) && !system::is_terminal(system::kStandardError);
}

int stop_with_error(rt::Console& console, const rt::RunError& error, const ReportEnd& end) {
  console.write_stdout(rt::report_text(error));
  console.flush();
  if (end.explain) {
    system::FdOutput standard_error(system::kStandardError);
    standard_error.write(rt::explanation_text(error));
  }
  if (end.wait_for_key) {
    console.write_stdout("\r\nHit any key to return to system");
    console.flush();
    pause_briefly();
    end.wait_for_key();
    console.write_stdout("\r\n");
  }
  console.flush();
  return error.number();
}

int normal_end(rt::Console& console) {
  console.flush();
  return 0;
}

}  // namespace quilmb::app
