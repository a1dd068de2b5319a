#!/usr/bin/env bash
# `make test`: every test, showing ctest's summary and each failure in full;
# the tests that passed are not listed one by one, and each skipped test is
# listed with the reason it gave.  Arguments: build directory, jobs, then
# anything more for ctest (for example -R NAME).
set -u
build=$1
jobs=$2
shift 2
ctest=(ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "$@")
if [ -t 1 ]; then
  # On a terminal the progress line is rewritten in place.
  "${ctest[@]}" --progress
  status=$?
else
  "${ctest[@]}" | grep -Ev '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$'
  status=${PIPESTATUS[0]}
fi
# gtest writes "FILE:LINE: Skipped" and then the reason on the next line.
awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
     /: Skipped$/ { getline reason; print "skipped: " name ": " reason }' \
  "$build/Testing/Temporary/LastTest.log" 2>/dev/null
exit "$status"
