// Ctrl-C and Ctrl-Break do not interrupt a run; a console closed, a logoff
// or a shutdown ends it without its unfinished bulletins, and gives the
// console back.
#include <windows.h>

#include "system/breaks.h"
#include "system/replacement.h"
#include "system/terminal.h"

namespace quilmb::system {

namespace {

// Called on a thread of its own; returning FALSE lets the process end.
BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  remove_pending_replacements();
  restore_terminal_after_signal();
  return FALSE;
}

}  // namespace

BreakGuard::BreakGuard() { SetConsoleCtrlHandler(on_console_event, TRUE); }

BreakGuard::~BreakGuard() { SetConsoleCtrlHandler(on_console_event, FALSE); }

}  // namespace quilmb::system
