#!/usr/bin/env bash
# Checks the companion's manual page as man shows it: groff formats it without a single warning (-ww: all
# of them) for its default device and for the terminals man writes to. Its words (every option, direction,
# place, code, key, exit status) are checked against the program's own tables by cli_documents
# (tests/cli/documents_test.cpp).
#   check-man-page.sh --groff GROFF --page FILE.1
set -euo pipefail
source "$(dirname "$0")/check-helpers.sh"

read_arguments "groff page" "$@"
require_arguments groff page

for device in ps utf8 ascii; do
  if ! warnings=$("$groff" -man -ww -z -T"$device" "$page" 2>&1) || [ -n "$warnings" ]; then
    fail "groff -man -ww -z -T$device does not format $(basename "$page") cleanly:"$'\n'"$warnings"
  fi
done

if [ "$status" = 0 ]; then
  echo "manual page: formats without a warning for ps, utf8 and ascii"
fi
exit "$status"
