#!/usr/bin/env bash
# Checks the companion's manual page as man shows it: groff formats it without a single warning (-ww: all
# of them) for its default device and for the terminals man writes to, and the page describes every
# option and direction that the program's --help lists, so that a new option cannot go undocumented.
#   check-man-page.sh --groff GROFF --page FILE.1 --cli PROGRAM
set -euo pipefail
source "$(dirname "$0")/check-helpers.sh"

read_arguments "groff page cli" "$@"
require_arguments groff page cli

for device in ps utf8 ascii; do
  if ! warnings=$("$groff" -man -ww -z -T"$device" "$page" 2>&1) || [ -n "$warnings" ]; then
    fail "groff -man -ww -z -T$device does not format $(basename "$page") cleanly:"$'\n'"$warnings"
  fi
done

# Options as the page writes them, with escaped hyphens (\-\-json); directions as the words of its list
# (a line ".B o2a").
options=$(help_options "$cli")
directions=$(help_directions "$cli")
if [ -z "$options" ] || [ -z "$directions" ]; then
  fail "found no options or no directions in --help:"$'\n'"$("$cli" --help)"
fi
for option in $options; do
  escaped=${option//-/\\\\-}
  if ! grep -qE -- "${escaped}([^a-z\\\\]|\$)" "$page"; then
    fail "--help lists $option, which the manual page does not describe"
  fi
done
for direction in $directions; do
  if ! grep -qx -- ".B $direction" "$page"; then
    fail "--help lists the direction $direction, which the manual page does not describe (.B $direction)"
  fi
done

if [ "$status" = 0 ]; then
  echo "manual page: formats without a warning; describes the options" $options \
    "and the directions" $directions
fi
exit "$status"
