#!/usr/bin/env bash
# The manual page lints clean: no warning from mandoc, and none from groff as
# man shows the page on an 80-column terminal. Usage: man_lint.sh PAGE
. "$(dirname "$0")/helpers.sh"
page=$1
linters=0

if command -v mandoc >/dev/null; then
  mandoc -T lint -W warning "$page" || fail "mandoc warns about $page"
  linters=$((linters + 1))
fi
if command -v groff >/dev/null; then
  warnings=$(groff -ww -z -Tutf8 -mandoc -rLL=80n "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $page:"$'\n'"$warnings"
  linters=$((linters + 1))
fi
if [ "$linters" -eq 0 ]; then
  echo "neither mandoc nor groff is installed"
  exit "$SKIP"
fi
