#!/bin/sh
# The programs on the plainest x86-64 processor, qemu-user's qemu64 model (no
# SSE4.1, POPCNT, PCLMULQDQ or AVX): a build that takes more for granted stops
# there on an invalid instruction, or writes other bytes than on this machine.
#   plain_cpu.sh QEMU PHONEIDX PHONEIDX_QUERY SAMPLE_FOLDER
set -u
ulimit -c 0  # a stopped program leaves no core file behind
qemu=$1 phoneidx=$2 query=$3 sample=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/phoneidx-cpu.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for where in here plain; do
  mkdir -p "$work/$where" && cp -R "$sample/BBS" "$work/$where/"
done
PHONEIDX_DRIVE_D="$work/here" "$phoneidx" 'D:\BBS' </dev/null >/dev/null 2>&1 || fail "phoneidx failed on this machine"
PHONEIDX_DRIVE_D="$work/plain" "$qemu" -cpu qemu64 "$phoneidx" 'D:\BBS' </dev/null >"$work/out.txt" 2>&1
status=$?
test $status = 0 || fail "phoneidx on qemu64 exited with $status: $(tail -c 300 "$work/out.txt")"
cmp -s "$work/here/BBS/PHONE.IDX" "$work/plain/BBS/PHONE.IDX" || fail "phoneidx on qemu64 wrote other bytes"
out=$(PHONEIDX_DRIVE_D="$work/plain" "$qemu" -cpu qemu64 "$query" verify 'D:\BBS' </dev/null 2>&1)
status=$?
test $status = 0 || fail "phoneidx-query verify on qemu64 exited with $status: $out"
if [ $failures -ne 0 ]; then exit 1; fi
echo "ok    phoneidx and phoneidx-query on qemu64: the same PHONE.IDX, verified"
