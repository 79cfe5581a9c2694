#!/usr/bin/env bash
# A sysop's first night, from the README's own commands: on a clean machine
# where the package is installed, as root, it runs each command of the
# README's "Setting up a board" as written (the board's user, its directory,
# the example configuration and user file, cron, the user's crontab, the
# first try by hand), then the line that crontab holds and root's line of
# "Root's nightly job", each as cron runs it: by sh, with cron's PATH, as its
# user, what it writes being what cron mails. Each must end with 0, mail
# nothing, leave both bulletins of the board's user and add its line to the
# log. The commands are read from the README, never copied here, so that the
# two cannot drift. scripts/clean-machine-check runs it in its Debian 12 and
# 13 roots after the package route. Usage: setup_board_check.sh README
set -euo pipefail
readme=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The lines of the README's section TITLE ("## TITLE" to the next "## ").
section() {
  awk -v title="## $1" '$0 == title { inside = 1; next } /^## / { inside = 0 } inside' "$readme"
}
# The commands of the section's ```sh blocks, one a line.
commands_of() {
  section "$1" | awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0 } inside'
}
# The section's first indented line that starts with cron's five fields.
cron_line_of() {
  section "$1" | sed -n 's/^    \(\([^ ]* \)\{5\}.*\)$/\1/p' | grep -m 1 -E '^[0-9*]' || true
}
# cron_runs USER LINE: the command of LINE run as cron runs it for USER;
# sets mail (what cron would mail) and status.
cron_runs() {
  local command home
  command=$(sed 's/^\([^ ]* \)\{5\}//' <<<"$2")
  home=$(getent passwd "$1" | cut -d: -f6)
  status=0
  mail=$(cd / && setpriv --reuid="$1" --regid="$(id -g "$1")" --init-groups \
    env -i HOME="$home" LOGNAME="$1" SHELL=/bin/sh PATH=/usr/bin:/bin sh -c "$command" 2>&1) ||
    status=$?
}
log_lines() {
  if [ -f "$log" ]; then wc -l <"$log"; else echo 0; fi
}
# nothing_mailed WHAT USER: the run ended with 0 and mailed nothing, the
# bulletins are USER's, and the log gained one line of this run's.
nothing_mailed() {
  [ "$status" -eq 0 ] || fail "$1 ended with $status; it mailed: $mail"
  [ -z "$mail" ] || fail "$1 mailed: $mail"
  local bulletin
  for bulletin in STATS.ANS STATS.BBS; do
    [ -s "$board/$bulletin" ] || fail "$1 left no $board/$bulletin"
    [ "$(stat -c %U "$board/$bulletin")" = "$2" ] || fail "$1: $board/$bulletin is not $2's"
  done
  [ "$(log_lines)" -eq $((lines_before + 1)) ] || fail "$1 added no line to $log"
  tail -n 1 "$log" | grep -q ' users counted; ' || fail "$1 logged: $(tail -n 1 "$log")"
}

mapfile -t setup < <(commands_of "Setting up a board")
[ "${#setup[@]}" -gt 0 ] || fail "no commands in the README's \"Setting up a board\""
board_line=$(grep -m 1 -E "^echo '([^ ]+ ){5}.*' \| crontab -u [a-z]+ -$" <<<"$(printf '%s\n' "${setup[@]}")") ||
  fail "the README's \"Setting up a board\" puts no line into a crontab"
board_user=$(sed 's/.* crontab -u \([a-z]*\) -$/\1/' <<<"$board_line")
board=$(sed -n 's/.* -C \([^ ]*\) .*/\1/p' <<<"$board_line")
log=$board/$(sed -n "s/.* --log=\([^ ']*\).*/\1/p" <<<"$board_line")
[ -n "$board" ] && [ "$log" != "$board/" ] || fail "no -C and --log in: $board_line"
nightly_command=$(sed "s/^echo '\([^ ]* \)\{5\}\(.*\)' | crontab .*/\2/" <<<"$board_line")

# The setup as written; the try by hand (the user's nightly command through
# su) must say nothing.
for command in "${setup[@]}"; do
  echo "# $command"
  status=0
  output=$(bash -euo pipefail -c "$command" 2>&1 </dev/null) || status=$?
  [ "$status" -eq 0 ] || fail "the README's command ended with $status: $command"$'\n'"$output"
  if [ "$command" = "su -s /bin/sh $board_user -c '$nightly_command'" ]; then
    [ -z "$output" ] || fail "the try by hand wrote: $output"
    tried=1
  else
    [ -z "$output" ] || echo "$output"
  fi
done
[ -n "${tried:-}" ] || fail "the README's \"Setting up a board\" does not try the line by hand"

crontab=$(crontab -u "$board_user" -l) || fail "$board_user has no crontab"
[ "$crontab" = "$(sed "s/^echo '\(.*\)' | crontab .*/\1/" <<<"$board_line")" ] ||
  fail "$board_user's crontab is not the README's line: $crontab"
lines_before=$(log_lines)
cron_runs "$board_user" "$crontab"
nothing_mailed "$board_user's nightly line" "$board_user"

root_line=$(cron_line_of "Root's nightly job")
[[ $root_line == *" -C $board "* ]] || fail "root's line of the README is not for $board: $root_line"
lines_before=$(log_lines)
cron_runs root "$root_line"
nothing_mailed "root's nightly line" "$board_user"
tail -n 1 "$log" | grep -qF " as $board_user: " || fail "root's run did not become $board_user"

# The installed manual's examples name the package's program: the package's
# own page, which man would not show first where an install by hand put one
# into /usr/local too.
page=$(dpkg -L quilmb | grep '/man1/quilmb\.1\.gz$')
zcat -f "$page" | grep -qF "30 4 * * * /usr/bin/quilmb -q -C /srv/bbs --log=quilmb.log" ||
  fail "the installed manual page does not name /usr/bin/quilmb"
echo "the README's setup of a board, its user's nightly line and root's line: bulletins, a log line each, nothing mailed"
