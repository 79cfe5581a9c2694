#!/usr/bin/env bash
# The cron lines of the README and the manual page, run as cron runs them:
# the command after the five time fields, by sh with cron's PATH, as the
# board's user (nobody), from a home directory that holds an old quilmb.log
# of its own. What the job writes is what cron mails. Each line's board is
# made afresh, with a log of an earlier night; then:
#   a good run          exit 0, no mail, the bulletins, this run's line
#                       appended to the board's log
#   no user file        exit 53, the mail the line on standard error and the
#                       report line alone, no control byte of line 4 in it
#   no board directory  the mail names the directory, no old log
#   root's old log      exit 0 and the bulletins, the log left as it was,
#                       the mail says it is not logged
# With --root-for USER, the lines are root's crontab's: each job runs as root
# from root's own directory, on boards of USER's, which the run becomes.
# scripts/clean-machine-check runs it as root on a clean machine, with quilmb
# installed in /usr/local/bin; the package's autopkgtest with the package's.
# Usage: cron_lines_check.sh [--root-for USER] MAKE_USERS LINE...
set -euo pipefail
job_user=nobody board_owner=nobody:nogroup
if [ "$1" = --root-for ]; then
  job_user=root board_owner=$2:
  shift 2
fi
make_users=$(realpath "$1")
shift
fail() {
  echo "FAIL: $*" >&2
  [ -f "$mail" ] && { echo "the mail:"; cat -v "$mail"; } >&2
  exit 1
}
stale='the log of an earlier night'
home=$(mktemp -d)
mail=$(mktemp)
trap 'rm -rf "$home" "$mail"' EXIT
chmod 755 "$home"
echo "$stale" >"$home/quilmb.log"

# job COMMAND: runs it as the job's user; sets status.
job() {
  local as=()
  [ "$job_user" = root ] || as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  status=0
  (cd "$home" && "${as[@]}" env -i PATH=/usr/bin:/bin sh -c "$1") >"$mail" 2>&1 || status=$?
}

expect_status() {
  [ "$status" "$@" ] || fail "$scenario: the job ended with $status"
}

mail_has() {
  grep -qF -- "$1" "$mail" || fail "$scenario: the mail does not hold: $1"
}

# No old log, and no byte that a terminal would act on.
mail_is_this_runs() {
  ! grep -qF -- "$stale" "$mail" || fail "$scenario: the mail holds an old log"
  ! grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$mail" || fail "$scenario: the mail holds control bytes"
}

for line in "$@"; do
  command=$(sed 's/^\([^ ]* \)\{5\}//' <<<"$line")
  dir=$(sed -n 's/.* -C \([^ ]*\) .*/\1/p' <<<"$command")
  [ -n "$dir" ] || fail "no -C in: $line"
  # A DOS board names its files by drive C:, which the line maps.
  drive=$(sed -n 's/.*QUILMB_DRIVE_C=\([^ ]*\) .*/\1/p' <<<"$command")
  if [ -n "$drive" ]; then
    users_line='C:\BBS\DATA\' bulletin_line='C:\BBS\BULLETIN\STATS'
    users=$drive/BBS/DATA/USERS.DAT bulletins=$drive/BBS/BULLETIN/STATS top=$drive
  else
    users_line='' bulletin_line='STATS' users=$dir/USERS.DAT bulletins=$dir/STATS top=$dir
  fi
  # board [LINE4_PREFIX]: the board afresh, its owner's, with an old log.
  board() {
    rm -rf "$top"
    mkdir -p "$dir" "$(dirname "$users")" "$(dirname "$bulletins")"
    printf '%s\r\n' "Cron line board" unused "$users_line" "${1-}$bulletin_line" top bottom \
      >"$dir/QUILMB.CFG"
    "$make_users" "$users"
    echo "$stale" >"$dir/quilmb.log"
    chown -R "$board_owner" "$top"
  }

  scenario="$line, a good run"
  board
  job "$command"
  expect_status -eq 0
  [ ! -s "$mail" ] || fail "$scenario: cron would mail this"
  [ -s "$bulletins.ANS" ] && [ -s "$bulletins.BBS" ] || fail "$scenario: no bulletins"
  [ "$(head -n 1 "$dir/quilmb.log")" = "$stale" ] && [ "$(wc -l <"$dir/quilmb.log")" -eq 2 ] &&
    tail -n 1 "$dir/quilmb.log" | grep -q ' users counted; ' ||
    fail "$scenario: the log does not end with this run's line"

  scenario="$line, no user file"
  board $'\e[2J'
  rm "$users"
  job "$command"
  expect_status -eq 53
  mail_has 'File not found in module QUILMB10 at address 0201:0000'
  mail_has 'quilmb: '
  [ "$(wc -l <"$mail")" -eq 2 ] || fail "$scenario: the mail is more than the cause and the report"
  mail_is_this_runs

  scenario="$line, no board directory"
  board
  mv "$dir" "$dir.away"
  job "$command"
  mv "$dir.away" "$dir"
  expect_status -ne 0
  mail_has "$dir"
  mail_is_this_runs

  scenario="$line, root's old log"
  board
  rm "$dir/quilmb.log"
  echo "$stale" >"$dir/quilmb.log"
  job "$command"
  expect_status -eq 0
  mail_has 'quilmb.log: the run is not logged'
  mail_is_this_runs
  [ "$(cat "$dir/quilmb.log")" = "$stale" ] || fail "$scenario: root's log was changed"
  [ -s "$bulletins.ANS" ] && [ -s "$bulletins.BBS" ] || fail "$scenario: no bulletins"
  rm -rf "$top"
done
echo "the cron lines mail this run's output only"
