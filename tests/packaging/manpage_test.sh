#!/bin/bash
# The manual page renders without a single warning.
# Usage: manpage_test.sh MANPAGE
set -uo pipefail
source "$(dirname "$0")/lib.sh"

command -v groff >/dev/null || skip "groff is not installed"
warnings=$(groff -man -ww -z "$1" 2>&1)
status=$?
if ((status != 0)) || [[ $warnings ]]; then
  echo "groff -man -ww -z $1 exited with $status:"
  echo "$warnings"
  exit 1
fi
echo "ok: no warnings"
