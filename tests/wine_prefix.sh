#!/bin/sh
# Makes the suite's own Wine prefix in the build folder, once: every Wine
# test runs in it, and none reads or writes the user's own. Two suites on one
# build folder wait for each other at the lock; a prefix left half made (a
# run stopped mid-way) is made again.
#   wine_prefix.sh WINE PREFIX [WINEARCH]
set -eu
wine=$1
prefix=$2
export WINEPREFIX="$prefix" WINEDEBUG=-all LANG=C.UTF-8
if [ $# -ge 3 ]; then export WINEARCH="$3"; else unset WINEARCH; fi
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -e "$prefix/.phoneidx-made" ]; then
  rm -rf "$prefix"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  # The prefix is finished only once its first wine server has gone: a
  # program started before that may find it half made.
  server="${wine}server"
  [ -x "$server" ] || server=wineserver
  "$server" -w
  if [ ! -f "$prefix/system.reg" ]; then
    echo "wine_prefix.sh: Wine made no prefix in $prefix" >&2
    exit 1
  fi
  : >"$prefix/.phoneidx-made"
fi
