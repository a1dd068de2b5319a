#!/usr/bin/env bash
# Formats each manual page given with every groff warning on; any warning or
# error fails, so a formatting mistake cannot slip into a page.
set -u
status=0
for page in "$@"; do
  warnings=$(groff -ww -z -man -Tutf8 "$page" 2>&1)
  if [ $? -ne 0 ] || [ -n "$warnings" ]; then
    echo "$page does not format cleanly:"
    echo "$warnings"
    status=1
  fi
  # The sections a reader looks for first.
  for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT EXAMPLES "SEE ALSO"; do
    grep -q "^\.SH \"\?$section\"\?$" "$page" || { echo "$page has no $section section"; status=1; }
  done
done
exit $status
