#!/bin/sh
# Unpacks every release package in DIST, runs the program from each on the
# sample BBS (the arm64 and armhf ones under qemu-user, PHONEIDX.COM under
# DOSBox, PHONEIDX.EXE under 32-bit Wine) and checks names, version and the
# text files' line limits; the ARM programs must also write the same
# PHONE.IDX as this machine's on the bench's everyday and wild data.
#   check_release.sh DIST VERSION BUILD_DIR DOSBOX WINE
# BUILD_DIR holds the sample BBS (sample/), the reference phoneidx and the
# bench's bench/bench_make_bbs.
set -u
dist=$1 version=$2 build=$(cd "$3" && pwd) dosbox=$4 wine=$5
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok    $*"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/phoneidx-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The index every package must write for the sample: the build's own.
mkdir -p "$work/ref" && cp -R "$build/sample/BBS" "$work/ref/"
PHONEIDX_DRIVE_D="$work/ref" "$build/phoneidx" 'D:\BBS' </dev/null >/dev/null 2>&1 ||
  fail "the reference run failed"
expected="$work/ref/BBS/PHONE.IDX"
records=$(($(stat -c %s "$build/sample/BBS/MSGBASE/USERS.BBS") / 1016))
test "$(stat -c %s "$expected" 2>/dev/null)" = "$((4 + 12 * records))" || fail "the reference index has the wrong size"

# A fresh copy of the sample drive D:.
sample_drive() {
  rm -rf "$1" && mkdir -p "$1" && cp -R "$build/sample/BBS" "$1/"
}
same_index() {  # label file
  if cmp -s "$expected" "$2"; then ok "$1 wrote the expected PHONE.IDX"; else fail "$1: PHONE.IDX differs or is missing"; fi
}
# A POSIX phoneidx and phoneidx-query from an unpacked package, run by
# RUNNER (empty, or the emulator of another processor's programs).
run_posix() {  # label bindir [runner]
  runner=${3:-}
  sample_drive "$work/d-$1"
  out=$(PHONEIDX_DRIVE_D="$work/d-$1" $runner "$2/phoneidx" 'D:\BBS' </dev/null 2>&1)
  status=$?
  test $status = 0 || fail "$1: phoneidx exited with $status: $out"
  same_index "$1" "$work/d-$1/BBS/PHONE.IDX"
  PHONEIDX_DRIVE_D="$work/d-$1" $runner "$2/phoneidx-query" verify 'D:\BBS' >/dev/null ||
    fail "$1: phoneidx-query does not call the index current"
  v=$($runner "$2/phoneidx-query" --version)
  test "$v" = "phoneidx-query $version" && ok "$1: $v" || fail "$1: phoneidx-query --version said '$v'"
}
# The bench's everyday and wild data, with the index this machine's phoneidx writes for each.
bench_records=200000
for kind in everyday wild; do
  mkdir -p "$work/bench-$kind"
  flag=$(test $kind = wild && echo --wild)
  "$build/bench/bench_make_bbs" $flag $bench_records "$work/bench-$kind" >/dev/null &&
    (cd "$work/bench-$kind" && "$build/phoneidx" "$work/bench-$kind" </dev/null >/dev/null 2>&1 &&
     mv PHONE.IDX ../bench-$kind.idx) || fail "the bench's $kind data or its reference index was not made"
done
# The same PHONE.IDX, byte for byte, from another build of phoneidx.
same_on_bench() {  # label bindir runner
  for kind in everyday wild; do
    rm -f "$work/bench-$kind/PHONE.IDX"
    (cd "$work/bench-$kind" && $3 "$2/phoneidx" "$work/bench-$kind" </dev/null >/dev/null 2>&1)
    if cmp -s "$work/bench-$kind.idx" "$work/bench-$kind/PHONE.IDX"; then
      ok "$1: PHONE.IDX of $bench_records $kind records is the same as this machine's"
    else
      fail "$1: PHONE.IDX of the bench's $kind records differs from this machine's"
    fi
  done
}
man_version() {  # label manfile.gz
  if gzip -dc "$2" | head -1 | grep -q "\"phoneidx $version\""; then ok "$1: $(basename "$2") names $version"
  else fail "$1: $(basename "$2") does not name version $version"; fi
}

# Each Linux build: Debian architecture, the tarball's processor name, and
# the emulator that runs its programs here (none for this machine's).
linux_builds="amd64:x86_64: arm64:aarch64:qemu-aarch64 armhf:armv7l:qemu-arm"
for b in $linux_builds; do
  arch=${b%%:*} cpu=${b#*:}; cpu=${cpu%%:*}
  for f in "phoneidx_${version}_$arch.deb" "phoneidx-${version}-linux-$cpu.tar.gz"; do
    test -f "$dist/$f" || fail "$dist/$f is missing"
  done
done
for f in "phoneidx-${version}.tar.gz"; do
  test -f "$dist/$f" || fail "$dist/$f is missing"
done
zip_name=$(cd "$dist" && ls PHIDX*.ZIP 2>/dev/null)
test "$zip_name" = "PHIDX$(echo "$version" | tr -d .).ZIP" || fail "the DOS/Windows ZIP is missing or misnamed: '$zip_name'"

# The Debian packages and the Linux binary tarballs, the programs of each
# run from the package.
for b in $linux_builds; do
  arch=${b%%:*} cpu=${b#*:} emulator=${b##*:}; cpu=${cpu%%:*}
  runner=""
  if [ -n "$emulator" ]; then
    runner=$(command -v "$emulator") || { fail "no $emulator (Debian: qemu-user) to run the $arch programs"; continue; }
  fi
  deb="$dist/phoneidx_${version}_$arch.deb"
  if [ -f "$deb" ]; then
    test "$(dpkg-deb -f "$deb" Package)" = phoneidx || fail "deb $arch: wrong package name"
    test "$(dpkg-deb -f "$deb" Version)" = "$version" && ok "deb $arch: version $version" || fail "deb $arch: version is not $version"
    test "$(dpkg-deb -f "$deb" Architecture)" = "$arch" || fail "deb $arch: architecture is '$(dpkg-deb -f "$deb" Architecture)'"
    dpkg-deb -x "$deb" "$work/deb-$arch"
    for f in usr/bin/phoneidx usr/bin/phoneidx-query usr/bin/phoneidx-nightly usr/share/man/man1/phoneidx.1.gz \
             usr/share/man/man1/phoneidx-query.1.gz usr/share/doc/phoneidx/copyright \
             usr/share/doc/phoneidx/changelog.gz usr/share/doc/phoneidx/contrib/phoneidx.service \
             usr/share/doc/phoneidx/contrib/phoneidx.timer usr/share/doc/phoneidx/contrib/phoneidx.path \
             usr/share/doc/phoneidx/contrib/phoneidx.cron usr/share/doc/phoneidx/contrib/nightidx.bat \
             usr/share/doc/phoneidx/contrib/nightidx.cmd; do
      test -e "$work/deb-$arch/$f" || fail "deb $arch: /$f is missing"
    done
    run_posix "deb $arch" "$work/deb-$arch/usr/bin" "$runner"
    man_version "deb $arch" "$work/deb-$arch/usr/share/man/man1/phoneidx.1.gz"
    man_version "deb $arch" "$work/deb-$arch/usr/share/man/man1/phoneidx-query.1.gz"
    if command -v lintian >/dev/null; then
      lintian --tag-display-limit 0 "$deb" >"$work/lintian-$arch.txt" 2>&1
      sed 's/^/      lintian: /' "$work/lintian-$arch.txt"
      if grep -q '^E:' "$work/lintian-$arch.txt"; then fail "deb $arch: lintian reports errors"; else ok "deb $arch: no lintian errors"; fi
    else
      echo "note: lintian not installed, the Debian packages' lint is not checked"
    fi
  fi

  # The binary tarball: one folder named like the file.
  tgz="$dist/phoneidx-${version}-linux-$cpu.tar.gz"
  if [ -f "$tgz" ]; then
    top=$(tar -tzf "$tgz" | cut -d/ -f1 | sort -u)
    test "$top" = "phoneidx-${version}-linux-$cpu" || fail "tarball $cpu: top folder is '$top'"
    mkdir -p "$work/tgz-$cpu" && tar -xzf "$tgz" -C "$work/tgz-$cpu"
    run_posix "tarball $cpu" "$work/tgz-$cpu/$top/bin" "$runner"
    man_version "tarball $cpu" "$work/tgz-$cpu/$top/share/man/man1/phoneidx.1.gz"
    [ -z "$runner" ] || same_on_bench "tarball $cpu" "$work/tgz-$cpu/$top/bin" "$runner"
  fi
done

# The source tarball: complete enough to build the program, and no build output.
src="$dist/phoneidx-${version}.tar.gz"
if [ -f "$src" ]; then
  top=$(tar -tzf "$src" | cut -d/ -f1 | sort -u)
  test "$top" = "phoneidx-$version" || fail "source: top folder is '$top'"
  if tar -tzf "$src" | grep -E '^[^/]+/(build[^/]*|dist|\.git)/' | head -3 | grep .; then
    fail "source: holds build output or .git"
  fi
  mkdir -p "$work/src" && tar -xzf "$src" -C "$work/src"
  for f in LICENSE CHANGELOG.md README.md CMakeLists.txt; do
    test -f "$work/src/$top/$f" || fail "source: $f is missing"
  done
  grep -q "^## \[$version\] - " "$work/src/$top/CHANGELOG.md" || fail "source: CHANGELOG.md has no entry for $version"
  if cmake -S "$work/src/$top" -B "$work/src-build" -DPHONEIDX_DIST_DIR="$work/src-dist" >"$work/src.log" 2>&1 &&
     cmake --build "$work/src-build" --parallel >>"$work/src.log" 2>&1; then
    run_posix source "$work/src-build"
  else
    tail -20 "$work/src.log"; fail "source: the tarball does not build"
  fi
fi

# The DOS/Windows ZIP.
zip="$dist/$zip_name"
if [ -n "$zip_name" ] && [ -f "$zip" ]; then
  names=$(unzip -Z1 "$zip")
  for n in $names; do
    echo "$n" | grep -Eq '^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$' || fail "zip: '$n' is not an 8.3 name"
  done
  for n in PHONEIDX.COM PHONEIDX.EXE PHONEQRY.COM PHONEQRY.EXE LICENSE.TXT PHONEIDX.DOC FILE_ID.DIZ; do
    echo "$names" | grep -qx "$n" || fail "zip: $n is missing"
  done
  ok "zip: $(echo $names)"
  mkdir -p "$work/zip" && unzip -q "$zip" -d "$work/zip"
  # Text for DOS: every line ends in CR LF, plain printable ASCII.
  crlf_text() {  # file max-columns max-lines
    LC_ALL=C awk -v max="$2" -v maxlines="$3" -v name="$(basename "$1")" '
      { if (substr($0, length($0), 1) != "\r") { print name ": line " NR " does not end in CR LF"; bad = 1 }
        line = $0; sub(/\r$/, "", line)
        if (line ~ /[^ -~]/) { print name ": line " NR " is not plain ASCII"; bad = 1 }
        if (length(line) > max) { print name ": line " NR " is over " max " columns"; bad = 1 } }
      END { if (maxlines && NR > maxlines) { print name ": " NR " lines, more than " maxlines; bad = 1 }
            exit bad }' "$1"
  }
  crlf_text "$work/zip/PHONEIDX.DOC" 79 0 && ok "zip: PHONEIDX.DOC is ASCII, CR LF, <= 79 columns" || fail "zip: PHONEIDX.DOC"
  crlf_text "$work/zip/FILE_ID.DIZ" 45 10 && ok "zip: FILE_ID.DIZ is <= 10 lines of <= 45 columns" || fail "zip: FILE_ID.DIZ"
  for text in LICENSE.TXT NIGHTIDX.BAT NIGHTIDX.CMD; do
    crlf_text "$work/zip/$text" 79 0 || fail "zip: $text"
  done
  for program in PHONEIDX.COM PHONEIDX.EXE PHONEQRY.COM PHONEQRY.EXE; do
    grep -q "$program" "$work/zip/FILE_ID.DIZ" || fail "zip: FILE_ID.DIZ does not name $program"
  done
  head -1 "$work/zip/FILE_ID.DIZ" | grep -q "^PHONEIDX $version - ." || fail "zip: FILE_ID.DIZ does not start with name, version and description"
  head -1 "$work/zip/PHONEIDX.DOC" | grep -q "^PHONEIDX $version " || fail "zip: PHONEIDX.DOC does not name version $version"
  for word in USAGE VARIABLES "EXIT STATUS" "ERROR NUMBERS" "BATCH EXAMPLE"; do
    grep -q "^$word" "$work/zip/PHONEIDX.DOC" || fail "zip: PHONEIDX.DOC has no $word"
  done

  # PHONEIDX.COM from the ZIP under DOSBox: C: is the ZIP, D: the sample.
  if [ -x "$dosbox" ]; then
    sample_drive "$work/d-dos"
    cat >"$work/dosbox.conf" <<EOF
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
cycles=max
[autoexec]
mount c "$work/zip"
mount d "$work/d-dos"
c:
PHONEIDX.COM D:\\BBS > D:\\OUT.TXT
if errorlevel 1 goto bad
echo 0 > D:\\RC.TXT
PHONEQRY.COM verify D:\\BBS > D:\\QRY.TXT
goto end
:bad
echo 1 > D:\\RC.TXT
:end
exit
EOF
    HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 "$dosbox" -conf "$work/dosbox.conf" -noconsole >/dev/null 2>&1
    rc=$(tr -d ' \r\n' <"$work/d-dos/RC.TXT" 2>/dev/null)
    test "$rc" = 0 || fail "zip: PHONEIDX.COM under DOSBox did not exit with 0 ('$rc'): $(cat "$work/d-dos/OUT.TXT" 2>/dev/null)"
    same_index "zip: PHONEIDX.COM under DOSBox" "$work/d-dos/BBS/PHONE.IDX"
    tr -d '\r' <"$work/d-dos/QRY.TXT" 2>/dev/null | grep -qx "PHONE.IDX is current: 7 records." && ok "zip: PHONEQRY.COM calls it current" ||
      fail "zip: PHONEQRY.COM verify said '$(cat "$work/d-dos/QRY.TXT" 2>/dev/null)'"
  else
    fail "no DOSBox to run PHONEIDX.COM"
  fi

  # The .exe files are 32-bit (i386 in the PE header), so that they run on
  # 32-bit Windows too, and stripped (no COFF symbol table).
  pe_word() {  # file offset-from-the-PE-signature bytes
    pe=$(od -A n -t u4 -j 60 -N 4 "$1" | tr -d ' ')
    od -A n -t "u$3" -j $((pe + $2)) -N "$3" "$1" | tr -d ' '
  }
  for exe in PHONEIDX.EXE PHONEQRY.EXE; do
    f="$work/zip/$exe"
    test "$(pe_word "$f" 4 2)" = 332 && ok "zip: $exe is 32-bit (i386)" || fail "zip: $exe is not a 32-bit i386 program"
    test "$(pe_word "$f" 12 4)" = 0 && ok "zip: $exe is stripped" || fail "zip: $exe has a symbol table"
  done

  # PHONEIDX.EXE from the ZIP under 32-bit Wine (WINEARCH=win32: no 64-bit
  # side at all), in the suite's 32-bit prefix (PHONEIDX_TEST_WINE_PREFIX,
  # made by its wine32_prefix test) or one of its own, whose D: is the sample.
  if [ -x "$wine" ]; then
    sample_drive "$work/d-win"
    export WINEPREFIX="${PHONEIDX_TEST_WINE_PREFIX:-$work/wine}" WINEARCH=win32 WINEDEBUG=-all LANG=C.UTF-8
    [ -n "${PHONEIDX_TEST_WINE_PREFIX:-}" ] || sh "$(dirname "$0")/../wine_prefix.sh" "$wine" "$WINEPREFIX" win32
    ln -sfn "$work/d-win" "$WINEPREFIX/dosdevices/d:"
    out=$(cd "$work/zip" && "$wine" PHONEIDX.EXE 'D:\BBS' </dev/null 2>/dev/null)
    status=$?
    test $status = 0 || fail "zip: PHONEIDX.EXE under Wine exited with $status: $out"
    same_index "zip: PHONEIDX.EXE under Wine" "$work/d-win/BBS/PHONE.IDX"
    out=$(cd "$work/zip" && "$wine" PHONEQRY.EXE verify 'D:\BBS' </dev/null 2>/dev/null | tr -d '\r')
    test "$out" = "PHONE.IDX is current: 7 records." && ok "zip: PHONEQRY.EXE calls it current" ||
      fail "zip: PHONEQRY.EXE verify said '$out'"
    rm -f "$WINEPREFIX/dosdevices/d:"
    "${wine}server" -k 2>/dev/null
    unset WINEPREFIX WINEARCH
  else
    fail "no Wine to run PHONEIDX.EXE"
  fi
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all release checks passed"
