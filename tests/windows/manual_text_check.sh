#!/usr/bin/env bash
# The Windows zip's manual, quilmb.txt, is the manual page in its Windows form
# as plain text: no overstrikes left, every exit code of the page's EXIT
# STATUS table with its message, the Task Scheduler and nothing of Linux's
# (cron, QUILMB_DRIVE_, chmod). Usage: manual_text_check.sh ZIP_ROOT MANUAL_PAGE
set -euo pipefail
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
text=$1/quilmb.txt
[ -s "$text" ] || fail "the zip has no quilmb.txt"
! grep -q $'\b' "$text" || fail "quilmb.txt holds backspaces"
grep -q 'Task Scheduler' "$text" || fail "quilmb.txt does not tell of the Task Scheduler"
! grep -nE 'cron|QUILMB_DRIVE_|chmod|chown|/usr/' "$text" || fail "quilmb.txt tells of Linux"
rows=0
# ".It 13 Ta Type mismatch": the number, then the message up to a macro.
while read -r number message; do
  message=${message%% Sx *}
  grep -qF -- "$message" <(grep -E "^ +$number +" "$text") ||
    fail "quilmb.txt has no line for exit $number, $message"
  rows=$((rows + 1))
done < <(sed -n '/^\.Sh EXIT STATUS/,/^\.Sh /s/^\.It \([0-9][0-9]*\) Ta /\1 /p' "$2")
[ "$rows" -gt 10 ] || fail "only $rows exit codes in the EXIT STATUS table of $2"
