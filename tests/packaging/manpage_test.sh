#!/bin/bash
# The manual pages render without a single warning, and fit a terminal of
# 80 columns.
# Usage: manpage_test.sh MANPAGE...
set -uo pipefail
source "$(dirname "$0")/../support/shell.bash"

command -v groff >/dev/null || skip "groff is not installed"
failures=0
for page in "$@"; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  status=$?
  if ((status != 0)) || [[ $warnings ]]; then
    echo "groff -man -ww -z $page exited with $status:"
    echo "$warnings"
    failures=$((failures + 1))
  fi
  # Set for a line of 80 columns, as man does for MANWIDTH=80, without the
  # overstriking of bold text; lengths are counted in characters.
  wide=$(groff -man -Tutf8 -rLL=80n -rLT=80n "$page" 2>/dev/null | sed 's/.\x08//g' | LC_ALL=C.UTF-8 bash -c '
    while IFS= read -r line; do ((${#line} <= 80)) || printf "%s\n" "$line"; done')
  if [[ $wide ]]; then
    echo "$page has lines wider than 80 columns:"
    echo "$wide"
    failures=$((failures + 1))
  fi
done
((failures == 0)) || exit 1
echo "ok: no warnings, 80 columns"
