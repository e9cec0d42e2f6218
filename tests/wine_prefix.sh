#!/bin/sh
# Makes the suite's own Wine prefix in the build folder, once: every Wine
# test runs in it, and none reads or writes the user's own. Two suites on one
# build folder wait for each other at the lock; a prefix left half made (a
# run stopped mid-way) is made again. With --stop, once the tests are done:
# ends the prefix's wine server, which the tests keep running meanwhile.
#   wine_prefix.sh [--stop] WINE PREFIX [WINEARCH]
set -eu
stop=false
if [ "$1" = --stop ]; then stop=true; shift; fi
wine=$1
prefix=$2
export WINEPREFIX="$prefix" WINEDEBUG=-all LANG=C.UTF-8
if [ $# -ge 3 ]; then export WINEARCH="$3"; else unset WINEARCH; fi
server="${wine}server"
[ -x "$server" ] || server=wineserver
if $stop; then
  "$server" -k 2>/dev/null || true
  exit 0
fi
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -e "$prefix/.phoneidx-made" ]; then
  rm -rf "$prefix"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  # The prefix is finished only once its first wine server has gone: a
  # program started before that may find it half made.
  "$server" -w
  if [ ! -f "$prefix/system.reg" ]; then
    echo "wine_prefix.sh: Wine made no prefix in $prefix" >&2
    exit 1
  fi
  : >"$prefix/.phoneidx-made"
fi
