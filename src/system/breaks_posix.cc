/*
 * Swaps five signal dispositions for the life of a BreakGuard, keeping the old ones in file-level
 * structures until the destructor puts them back. Two signals are ignored; the other three clean
 * up and then end the process.
 */
#include <signal.h>

#include "system/breaks.h"
#include "system/replacement.h"
#include "system/terminal.h"

namespace quilmb::system {

namespace {

// The dispositions the guard found, given back when it ends.
struct sigaction saved_interrupt, saved_pipe, saved_terminate, saved_hangup, saved_quit;

void end_by_signal(int number) {
  remove_pending_replacements();
  restore_terminal_after_signal();
  // The default action must be back before raise, or this handler would run again. The signal is
  // blocked while its handler runs, so it takes effect on return.
  signal(number, SIG_DFL);
  raise(number);
}

void install(int number, void (*handler)(int), struct sigaction& saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, &saved);
}

}  // namespace

BreakGuard::BreakGuard() {
  install(SIGINT, SIG_IGN, saved_interrupt);
  install(SIGPIPE, SIG_IGN, saved_pipe);
  install(SIGTERM, end_by_signal, saved_terminate);
  install(SIGHUP, end_by_signal, saved_hangup);
  install(SIGQUIT, end_by_signal, saved_quit);
}

BreakGuard::~BreakGuard() {
  sigaction(SIGQUIT, &saved_quit, nullptr);
  sigaction(SIGHUP, &saved_hangup, nullptr);
  sigaction(SIGTERM, &saved_terminate, nullptr);
  sigaction(SIGPIPE, &saved_pipe, nullptr);
  sigaction(SIGINT, &saved_interrupt, nullptr);
}

}  // namespace quilmb::system
