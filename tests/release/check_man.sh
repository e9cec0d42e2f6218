#!/bin/sh
# The manual pages as built: no groff warnings, the sections a sysop looks
# for, and the release's version.
#   check_man.sh VERSION PAGE...
set -u
version=$1; shift
failures=0
for page in "$@"; do
  name=$(basename "$page")
  warnings=$( { LC_ALL=C.UTF-8 groff -ww -man -z "$page"; LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >/dev/null; } 2>&1)
  if [ -n "$warnings" ]; then echo "FAIL: $name: $warnings"; failures=$((failures + 1)); fi
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO"; do
    grep -q "^\.SH \"*$section\"*\$" "$page" || { echo "FAIL: $name has no $section"; failures=$((failures + 1)); }
  done
  head -1 "$page" | grep -q "\"phoneidx $version\"" || { echo "FAIL: $name does not name version $version"; failures=$((failures + 1)); }
  test $failures = 0 && echo "ok    $name"
done
exit $((failures != 0))
