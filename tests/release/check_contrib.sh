#!/bin/sh
# Tries the files of contrib/ on the sample BBS, moved from C:\PB\ on a DOS
# machine to a test folder: the cron line and the systemd units' commands
# with POSIX phoneidx, the units under systemd-analyze, NIGHTIDX.BAT under
# DOSBox and NIGHTIDX.CMD under Wine's cmd, each on a good and a failing run.
#   check_contrib.sh SOURCE_DIR BUILD_DIR [DOS_DIR DOSBOX] [WINDOWS_EXE WINE]
set -u
source_dir=$1 build=$2 dos_dir=${3:-} dosbox=${4:-} windows_exe=${5:-} wine=${6:-}
contrib=$source_dir/contrib
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok    $*"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/phoneidx-contrib.XXXXXX")
[ -n "${PHONEIDX_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT

# Drive C: of the moved BBS: C:\PB\ with CONFIG.PRO naming C:\PB\MSGBASE\.
make_drive() {  # folder [drive letter, C by default]
  rm -rf "$1" && mkdir -p "$1/PB/MSGBASE"
  sed "s/^home: .*/home: ${2:-C}:\\\\PB\\\\/; s/^user-file-dir: .*/user-file-dir: ${2:-C}:\\\\PB\\\\MSGBASE\\\\/" \
    "$source_dir/sample/bbs.txt" >"$work/bbs.txt"
  rm -rf "$work/made"; "$build/make_sample_bbs" "$work/bbs.txt" "$work/made" >/dev/null && cp -R "$work/made/PB" "$1/"
}
make_drive "$work/ref"
PHONEIDX_DRIVE_C="$work/ref" "$build/phoneidx" 'C:\PB' </dev/null >/dev/null 2>&1 || fail "the reference run failed"
expected=$work/ref/PB/PHONE.IDX
old=$work/old.idx
head -c 40 "$expected" >"$old"  # an earlier, different index

# Host paths of the examples, and where they are here. The programs that
# they name in /usr/bin are links in a short folder of the test's, so that
# their command lines stand as a sysop's would, wherever the build lies.
bin=$work/usr-bin
mkdir -p "$bin"
ln -s "$build/phoneidx" "$bin/phoneidx" && ln -s "$contrib/phoneidx-nightly" "$bin/phoneidx-nightly"
localize() {
  sed -e "s|/srv/dosc|$work/c|g" -e "s|/usr/bin/|$bin/|g" "$1"
}
# A logger that keeps what the system log would get, with the tag it has.
mkdir -p "$work/bin"
printf '%s\n' '#!/bin/sh' '[ "$1" = -t ] || exit 2' \
  "while IFS= read -r line; do printf '%s: %s\\n' \"\$2\" \"\$line\"; done >>\"$work/syslog\"" >"$work/bin/logger"
chmod +x "$work/bin/logger"
# As cron runs a job: from /, with cron's own PATH and little else.
job_path=$work/bin:$bin:/usr/bin:/bin
long_users() {  # a USERS.BBS long enough that a run can be caught in its middle
  for i in 1 2 3 4 5 6 7 8 9 10; do cat "$work/c/PB/MSGBASE/USERS.BBS"; done >"$work/users"
  for i in 1 2 3 4 5 6 7 8 9 10; do cat "$work/users"; done >"$work/c/PB/MSGBASE/USERS.BBS"
  truncate -s "+$((1016 * 400000))" "$work/c/PB/MSGBASE/USERS.BBS"
}
wait_for_index() {  # until PHONE.IDX is being written
  for i in $(seq 1 3000); do
    [ "$(stat -c %s "$work/c/PB/PHONE.IDX" 2>/dev/null || echo 0)" -gt 1000 ] && return 0
    sleep 0.01
  done
  return 1
}

# The cron line: five time fields, a user, then the command, run by sh.
line=$(grep -v '^#' "$contrib/phoneidx.cron" | grep -v '^[A-Z_]*=' | grep .)
test "$(echo "$line" | wc -l)" = 1 || fail "phoneidx.cron: not one job line"
echo "$line" | grep -Eq '^[0-9*,/-]+ [0-9*,/-]+ [*] [*] [*] [a-z][a-z0-9_-]* ' || fail "phoneidx.cron: not a nightly cron.d line"
command=$(localize "$contrib/phoneidx.cron" | grep -v '^#' | grep . | cut -d' ' -f7-)
make_drive "$work/c" && cp "$old" "$work/c/PB/PHONE.IDX"
test ! -e /var/log/phoneidx || echo "note: /var/log/phoneidx exists here, though the job needs none"
(cd / && env -i PATH="$job_path" sh -c "$command" </dev/null) || fail "phoneidx.cron: the command failed"
cmp -s "$expected" "$work/c/PB/PHONE.IDX" && ok "phoneidx.cron: wrote PHONE.IDX from /, with no log folder" ||
  fail "phoneidx.cron: no PHONE.IDX"
cmp -s "$old" "$work/c/PB/PHONE.BAK" && ok "phoneidx.cron: the last index is kept in PHONE.BAK" ||
  fail "phoneidx.cron: PHONE.BAK is not the last index"
grep -q "^phoneidx: Done" "$work/syslog" && ok "phoneidx.cron: the dialogue goes to the system log" ||
  fail "phoneidx.cron: no dialogue in the system log"

# A run that fails after it began to write PHONE.IDX (a file-size limit
# here, as a full disk would): its status comes through, the failure's line
# stands on a line of its own, and the last good index is back.
make_drive "$work/c" && cp "$old" "$work/c/PB/PHONE.IDX" && long_users && : >"$work/syslog"
(cd / && env -i PATH="$job_path" sh -c "ulimit -f 1; $(echo "$command" | sed 's/ 2>&1 | logger.*//')" \
  </dev/null >"$work/failed.txt" 2>&1); status=$?
test $status = 101 && cmp -s "$old" "$work/c/PB/PHONE.IDX" &&
  grep -q "^Runtime error 101 at 0003:000[2-5]\.$" "$work/failed.txt" &&
  grep -q "the last good PHONE.IDX is back" "$work/failed.txt" &&
  ok "phoneidx-nightly: a failed run exits with its status (101) and puts the last good index back" ||
  fail "phoneidx-nightly: a failed run exited with $status: $(tr '\r' ' ' <"$work/failed.txt")"
(cd / && env -i PATH="$job_path" sh -c "ulimit -f 1; $command" </dev/null)
grep -q "^phoneidx: Runtime error 101" "$work/syslog" && ok "phoneidx.cron: a failure's line reaches the log on a line of its own" ||
  fail "phoneidx.cron: no failure line of its own in the log: $(tail -3 "$work/syslog")"

# Two starts at once (the timer and the path unit): the second changes
# nothing, and the first's index is whole, or, when the first fails (a
# file-size limit after 2 MiB), the last good one. Then a hand run of
# phoneidx that holds PHONE.IDX while the job starts: the job leaves it alone.
nightly=$(localize "$contrib/phoneidx.service" | sed -n 's/^ExecStart=//p')
for first in job failing-job hand; do
  make_drive "$work/c" && cp "$old" "$work/c/PB/PHONE.IDX" && long_users
  case $first in
    job) env PATH="$job_path" PHONEIDX_DRIVE_C="$work/c" $nightly </dev/null >/dev/null 2>&1 & ;;
    failing-job) (ulimit -f 4096; exec env PATH="$job_path" PHONEIDX_DRIVE_C="$work/c" $nightly </dev/null >/dev/null 2>&1) & ;;
    hand) PHONEIDX_DRIVE_C="$work/c" "$build/phoneidx" "$work/c/PB" </dev/null >/dev/null 2>&1 & ;;
  esac
  pid=$!
  wait_for_index || fail "overlap: the first run never wrote PHONE.IDX"
  # Stopped in the middle (the job's phoneidx with it), so that the second
  # start surely meets it.
  pkill -STOP -P $pid; kill -STOP $pid
  env PATH="$job_path" PHONEIDX_DRIVE_C="$work/c" $nightly </dev/null >"$work/second.txt" 2>&1; status=$?
  kill -CONT $pid; pkill -CONT -P $pid
  wait $pid; first_status=$?
  if [ $first = failing-job ]; then
    test $status = 5 && test $first_status = 101 && cmp -s "$old" "$work/c/PB/PHONE.IDX" &&
      ok "phoneidx-nightly: a start while a job writes changes nothing; the job fails and puts the last good index back" ||
      fail "phoneidx-nightly: a start while a failing job writes: $status, the job $first_status: $(cat "$work/second.txt")"
    continue
  fi
  cp "$work/c/PB/PHONE.IDX" "$work/first.idx"
  PHONEIDX_DRIVE_C="$work/c" "$build/phoneidx" "$work/c/PB" </dev/null >/dev/null 2>&1
  test $status = 5 && test $first_status = 0 && cmp -s "$work/first.idx" "$work/c/PB/PHONE.IDX" &&
    ok "phoneidx-nightly: a start while a $first run writes PHONE.IDX changes nothing; the first run's index is whole" ||
    fail "phoneidx-nightly: a start while a $first run writes: $status, the first $first_status: $(cat "$work/second.txt")"
done

# The service's ExecStart with its Environment=, as systemd would run it.
make_drive "$work/c"
localize "$contrib/phoneidx.service" >"$work/phoneidx.service"
env_args=$(sed -n 's/^Environment=//p' "$work/phoneidx.service")
exec_start=$(sed -n 's/^ExecStart=//p' "$work/phoneidx.service")
(cd / && umask 077 && env -i PATH="$job_path" $env_args $exec_start </dev/null >/dev/null 2>&1) || fail "phoneidx.service: ExecStart failed"
cmp -s "$expected" "$work/c/PB/PHONE.IDX" && ok "phoneidx.service: wrote PHONE.IDX" || fail "phoneidx.service: no PHONE.IDX"
grep -q "^PathChanged=/srv/dosc/PB/MSGBASE/USERS.BBS$" "$contrib/phoneidx.path" || fail "phoneidx.path: does not watch the USERS.BBS the service uses"
grep -q "^Unit=phoneidx.service$" "$contrib/phoneidx.path" || fail "phoneidx.path: does not start phoneidx.service"
grep -q "^Unit=phoneidx.service$" "$contrib/phoneidx.timer" || fail "phoneidx.timer: does not start phoneidx.service"

if command -v systemd-analyze >/dev/null; then
  calendar=$(sed -n 's/^OnCalendar=//p' "$contrib/phoneidx.timer")
  systemd-analyze calendar "$calendar" | grep -q "Normalized form: \*-\*-\* 0[0-6]:" &&
    ok "phoneidx.timer: runs every night ($calendar)" || fail "phoneidx.timer: '$calendar' is not nightly"
  mkdir -p "$work/units"
  # The user of the unit need not exist here.
  grep -v '^User=' "$work/phoneidx.service" >"$work/units/phoneidx.service"
  localize "$contrib/phoneidx.timer" >"$work/units/phoneidx.timer"
  localize "$contrib/phoneidx.path" >"$work/units/phoneidx.path"
  (cd "$work/units" && SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no \
     phoneidx.service phoneidx.timer phoneidx.path) >"$work/verify.txt" 2>&1
  if [ -s "$work/verify.txt" ]; then
    cat "$work/verify.txt"; fail "systemd-analyze verify complains"
  else
    ok "systemd-analyze verify: service, timer and path unit"
  fi
  exposure=$(cd "$work/units" && systemd-analyze security --offline=yes ./phoneidx.service 2>/dev/null |
    sed -n 's/^.*Overall exposure level for phoneidx.service: \([0-9.]*\).*/\1/p')
  [ -n "$exposure" ] && awk "BEGIN { exit !($exposure <= 2.0) }" &&
    ok "systemd-analyze security: phoneidx.service exposure $exposure" ||
    fail "systemd-analyze security: phoneidx.service exposure '$exposure', over 2.0"
else
  echo "note: no systemd-analyze here, the units are not verified"
fi

# NIGHTIDX.BAT under DOSBox. The failing run is a Ctrl-Break (from the test
# helper KEYFEED) in the middle of a long run, which leaves a part of an index.
if [ -n "$dos_dir" ] && [ -x "$dosbox" ]; then
  dos_run() {  # break-ticks
    cat >"$work/dosbox.conf" <<EOF
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cycles=fixed 3000
[autoexec]
mount c "$work/c"
c:
set PATH=Z:\\;C:\\BIN
set PROBOARD=C:\\PB\\
$( [ "$1" != 0 ] && echo "KEYFEED C:\\BIN\\KEYS.BIN $1" )
call C:\\BIN\\NIGHTIDX.BAT
exit
EOF
    HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 "$dosbox" -conf "$work/dosbox.conf" -noconsole >/dev/null 2>&1
  }
  dos_drive() {
    make_drive "$work/c" && mkdir -p "$work/c/BIN"
    cp "$dos_dir/PHONEIDX.COM" "$dos_dir/KEYFEED.COM" "$work/c/BIN/"
    : >"$work/c/BIN/KEYS.BIN"
    sed 's/$/\r/' "$contrib/nightidx.bat" >"$work/c/BIN/NIGHTIDX.BAT"
    cp "$old" "$work/c/PB/PHONE.IDX"
  }
  dos_drive && dos_run 0
  cmp -s "$expected" "$work/c/PB/PHONE.IDX" && cmp -s "$old" "$work/c/PB/PHONE.BAK" &&
    ok "NIGHTIDX.BAT: a good run writes PHONE.IDX and keeps the last one in PHONE.BAK" ||
    fail "NIGHTIDX.BAT: a good run did not leave the new PHONE.IDX and PHONE.BAK"
  test ! -e "$work/c/PB/PHONEIDX.ERR" || fail "NIGHTIDX.BAT: PHONEIDX.ERR is left after a good run"
  # A long USERS.BBS, so that the break comes in the middle of the run.
  dos_drive
  for i in 1 2 3 4 5 6 7 8 9 10 11 12; do cat "$work/c/PB/MSGBASE/USERS.BBS"; done >"$work/users"
  for i in 1 2 3 4 5 6 7 8; do cat "$work/users"; done >"$work/c/PB/MSGBASE/USERS.BBS"
  dos_run 9
  # PHONEIDX.ERR stays only when the batch took the failure path.
  cmp -s "$old" "$work/c/PB/PHONE.IDX" && test -e "$work/c/PB/PHONEIDX.ERR" &&
    ok "NIGHTIDX.BAT: after a break the last good PHONE.IDX is back" ||
    fail "NIGHTIDX.BAT: after a break PHONE.IDX is not the last good one ($(stat -c %s "$work/c/PB/PHONE.IDX") bytes)"
else
  echo "note: no DOS build or DOSBox named, NIGHTIDX.BAT is not tried"
fi

# NIGHTIDX.CMD under Wine's cmd, in the suite's prefix (PHONEIDX_TEST_WINE_PREFIX,
# made by its wine_prefix test) or one of its own. Wine keeps C: for
# itself, so the BBS is on drive P: there (CONFIG.PRO says P:\PB\MSGBASE\).
# The failing run stops before PHONE.IDX is created (USERS.BBS missing): its
# exit code must come through and PHONE.IDX stay the last good one.
if [ -n "$windows_exe" ] && [ -x "$wine" ]; then
  export WINEPREFIX="${PHONEIDX_TEST_WINE_PREFIX:-$work/wine}" WINEDEBUG=-all LANG=C.UTF-8
  [ -n "${PHONEIDX_TEST_WINE_PREFIX:-}" ] || sh "$source_dir/tests/wine_prefix.sh" "$wine" "$WINEPREFIX"
  win_run() {  # good | fail
    make_drive "$work/p" P && mkdir -p "$work/p/BIN"
    cp "$windows_exe" "$work/p/BIN/PHONEIDX.EXE"
    sed 's/$/\r/' "$contrib/nightidx.cmd" >"$work/p/BIN/NIGHTIDX.CMD"
    cp "$old" "$work/p/PB/PHONE.IDX"
    ln -sfn "$work/p" "$WINEPREFIX/dosdevices/p:"
    if [ "$1" = fail ]; then rm "$work/p/PB/MSGBASE/USERS.BBS"; fi
    (cd "$work/p/BIN" && PROBOARD='P:\PB\' "$wine" cmd /c 'P:\BIN\NIGHTIDX.CMD' </dev/null >"$work/cmdout.txt" 2>/dev/null)
  }
  win_run good; status=$?
  test $status = 0 && cmp -s "$expected" "$work/p/PB/PHONE.IDX" && cmp -s "$old" "$work/p/PB/PHONE.BAK" &&
    ok "NIGHTIDX.CMD: a good run writes PHONE.IDX and keeps the last one in PHONE.BAK" ||
    fail "NIGHTIDX.CMD: a good run exited with $status or left the wrong files: $(cat "$work/cmdout.txt")"
  test ! -e "$work/p/PB/PHONEIDX.ERR" || fail "NIGHTIDX.CMD: PHONEIDX.ERR is left after a good run"
  win_run fail; status=$?
  test $status = 2 && cmp -s "$old" "$work/p/PB/PHONE.IDX" && grep -q "Runtime error 002 at 0002:0001" "$work/cmdout.txt" &&
    ok "NIGHTIDX.CMD: a failed run exits with 2, shows why and keeps the last good PHONE.IDX" ||
    fail "NIGHTIDX.CMD: a failed run exited with $status: $(cat "$work/cmdout.txt")"
  rm -f "$WINEPREFIX/dosdevices/p:"
  "${wine}server" -k 2>/dev/null
  unset WINEPREFIX
else
  echo "note: no Windows build or Wine named, NIGHTIDX.CMD is not tried"
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all contrib checks passed"
