#include "app/termination.h"

#include <unistd.h>

#include "system/fd_output.h"
#include "system/terminal.h"

namespace quilmb::rt {

namespace {

// A fixed busy count before the key wait, as the board expects.
void pause_briefly() {
  [[maybe_unused]] volatile int step_taken = 0;
  for (int step = 0; step < 200 * 1000; ++step) step_taken = step;
}

}  // namespace

bool explains_on_standard_error() {
  return is_open(STDERR_FILENO) && !is_terminal(STDERR_FILENO);
}

std::string report_line(const RunError& error) {
  std::string text(error_message(error.number()));
  text += " in module QUILMB10 at address ";
  text += place_text(error.place());
  return text;
}

std::string report_text(const RunError& error) { return "\r\n" + report_line(error) + "\r\n"; }

int stop_with_error(Console& console, const RunError& error, bool interactive, bool explain) {
  console.write_stdout(report_text(error));
  console.flush();
  if (explain) {
    FdOutput standard_error(STDERR_FILENO);
    standard_error.write(explanation_text(error));
  }
  if (interactive) {
    console.write_stdout("\r\nHit any key to return to system");
    console.flush();
    pause_briefly();
    wait_for_key(STDIN_FILENO);
    console.write_stdout("\r\n");
  }
  console.flush();
  return error.number();
}

int normal_end(Console& console) {
  console.flush();
  return 0;
}

}  // namespace quilmb::rt
