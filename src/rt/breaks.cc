/*
 * Ignores SIGINT and SIGPIPE while a BreakGuard lives, and has SIGTERM, SIGHUP and SIGQUIT clean
 * up before they end the process.
 */
#include "rt/breaks.h"

#include "rt/files.h"
#include "rt/terminal.h"

namespace quilmb::rt {

namespace {

void end_by_signal(int number) {
  remove_pending_replacements();
  restore_terminal_after_signal();
  // The signal is blocked while its handler runs, so raise leaves it pending; the default action
  // ends the process once the handler returns.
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
  install(SIGINT, SIG_IGN, saved_interrupt_);
  install(SIGPIPE, SIG_IGN, saved_pipe_);
  install(SIGTERM, end_by_signal, saved_terminate_);
  install(SIGHUP, end_by_signal, saved_hangup_);
  install(SIGQUIT, end_by_signal, saved_quit_);
}

BreakGuard::~BreakGuard() {
  sigaction(SIGQUIT, &saved_quit_, nullptr);
  sigaction(SIGHUP, &saved_hangup_, nullptr);
  sigaction(SIGTERM, &saved_terminate_, nullptr);
  sigaction(SIGPIPE, &saved_pipe_, nullptr);
  sigaction(SIGINT, &saved_interrupt_, nullptr);
}

}  // namespace quilmb::rt
