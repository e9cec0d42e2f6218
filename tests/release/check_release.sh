#!/bin/sh
# Unpacks every release package in DIST, runs the program from each on the
# sample BBS (PHONEIDX.COM under DOSBox, PHONEIDX.EXE under Wine) and checks
# names, version and the text files' line limits.
#   check_release.sh DIST VERSION BUILD_DIR DOSBOX WINE
# BUILD_DIR holds the sample BBS (sample/) and the reference phoneidx.
set -u
dist=$1 version=$2 build=$3 dosbox=$4 wine=$5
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
# A POSIX phoneidx and phoneidx-query from an unpacked package.
run_posix() {  # label bindir
  sample_drive "$work/d-$1"
  out=$(PHONEIDX_DRIVE_D="$work/d-$1" "$2/phoneidx" 'D:\BBS' </dev/null 2>&1)
  status=$?
  test $status = 0 || fail "$1: phoneidx exited with $status: $out"
  same_index "$1" "$work/d-$1/BBS/PHONE.IDX"
  PHONEIDX_DRIVE_D="$work/d-$1" "$2/phoneidx-query" verify 'D:\BBS' >/dev/null ||
    fail "$1: phoneidx-query does not call the index current"
  v=$("$2/phoneidx-query" --version)
  test "$v" = "phoneidx-query $version" && ok "$1: $v" || fail "$1: phoneidx-query --version said '$v'"
}
man_version() {  # label manfile.gz
  if gzip -dc "$2" | head -1 | grep -q "\"phoneidx $version\""; then ok "$1: $(basename "$2") names $version"
  else fail "$1: $(basename "$2") does not name version $version"; fi
}

for f in "phoneidx_${version}_amd64.deb" "phoneidx-${version}-linux-x86_64.tar.gz" "phoneidx-${version}.tar.gz"; do
  test -f "$dist/$f" || fail "$dist/$f is missing"
done
zip_name=$(cd "$dist" && ls PHIDX*.ZIP 2>/dev/null)
test "$zip_name" = "PHIDX$(echo "$version" | tr -d .).ZIP" || fail "the DOS/Windows ZIP is missing or misnamed: '$zip_name'"

# The Debian package.
deb="$dist/phoneidx_${version}_amd64.deb"
if [ -f "$deb" ]; then
  test "$(dpkg-deb -f "$deb" Package)" = phoneidx || fail "deb: wrong package name"
  test "$(dpkg-deb -f "$deb" Version)" = "$version" && ok "deb: version $version" || fail "deb: version is not $version"
  dpkg-deb -x "$deb" "$work/deb"
  for f in usr/bin/phoneidx usr/bin/phoneidx-query usr/bin/phoneidx-nightly usr/share/man/man1/phoneidx.1.gz \
           usr/share/man/man1/phoneidx-query.1.gz usr/share/doc/phoneidx/copyright \
           usr/share/doc/phoneidx/changelog.gz usr/share/doc/phoneidx/contrib/phoneidx.service \
           usr/share/doc/phoneidx/contrib/phoneidx.timer usr/share/doc/phoneidx/contrib/phoneidx.path \
           usr/share/doc/phoneidx/contrib/phoneidx.cron usr/share/doc/phoneidx/contrib/nightidx.bat \
           usr/share/doc/phoneidx/contrib/nightidx.cmd; do
    test -e "$work/deb/$f" || fail "deb: /$f is missing"
  done
  run_posix deb "$work/deb/usr/bin"
  man_version deb "$work/deb/usr/share/man/man1/phoneidx.1.gz"
  man_version deb "$work/deb/usr/share/man/man1/phoneidx-query.1.gz"
  if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1
    sed 's/^/      lintian: /' "$work/lintian.txt"
    if grep -q '^E:' "$work/lintian.txt"; then fail "deb: lintian reports errors"; else ok "deb: no lintian errors"; fi
  else
    echo "note: lintian not installed, the Debian package's lint is not checked"
  fi
fi

# The Linux binary tarball: one folder named like the file.
tgz="$dist/phoneidx-${version}-linux-x86_64.tar.gz"
if [ -f "$tgz" ]; then
  top=$(tar -tzf "$tgz" | cut -d/ -f1 | sort -u)
  test "$top" = "phoneidx-${version}-linux-x86_64" || fail "tarball: top folder is '$top'"
  mkdir -p "$work/tgz" && tar -xzf "$tgz" -C "$work/tgz"
  run_posix tarball "$work/tgz/$top/bin"
  man_version tarball "$work/tgz/$top/share/man/man1/phoneidx.1.gz"
fi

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

  # PHONEIDX.EXE from the ZIP under Wine, in a prefix of its own whose D: is the sample.
  if [ -x "$wine" ]; then
    sample_drive "$work/d-win"
    export WINEPREFIX="$work/wine" WINEDEBUG=-all
    HOME="${HOME:-/root}" "$wine" wineboot --init >/dev/null 2>&1
    "${wine}server" -w 2>/dev/null  # the new prefix is finished once its server has gone
    ln -sfn "$work/d-win" "$WINEPREFIX/dosdevices/d:"
    out=$(cd "$work/zip" && "$wine" PHONEIDX.EXE 'D:\BBS' </dev/null 2>/dev/null)
    status=$?
    test $status = 0 || fail "zip: PHONEIDX.EXE under Wine exited with $status: $out"
    same_index "zip: PHONEIDX.EXE under Wine" "$work/d-win/BBS/PHONE.IDX"
    out=$(cd "$work/zip" && "$wine" PHONEQRY.EXE verify 'D:\BBS' </dev/null 2>/dev/null | tr -d '\r')
    test "$out" = "PHONE.IDX is current: 7 records." && ok "zip: PHONEQRY.EXE calls it current" ||
      fail "zip: PHONEQRY.EXE verify said '$out'"
    "${wine}server" -k 2>/dev/null
    unset WINEPREFIX
  else
    fail "no Wine to run PHONEIDX.EXE"
  fi
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all release checks passed"
