#!/bin/sh
# The whole test suite on this machine, from a fresh clone: installs what is
# missing (tools/install_packages.sh), builds the Windows (x86-64 and i686),
# DOS, arm64 and armhf programs, builds the suite with warnings as errors and
# every test required, and runs it, the console, Wine and DOSBox tests
# included; then the arm64 and armhf suites under qemu-user.
set -eu
cd "$(dirname "$0")/.."
sh tools/install_packages.sh

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
# Some tools want a HOME; the Wine tests keep their prefixes in build/wine.
: "${HOME:=/root}"
export HOME WINEDEBUG=-all
# As root the fault tests mount file systems, and must not skip.
[ "$(id -u)" != 0 ] || export PHONEIDX_FAULTS_REQUIRED=1

for preset in windows windows32 dos arm64 armhf; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

echo "== the suite: this machine's programs, the Windows ones under Wine, the DOS ones under DOSBox"
cmake -S . -B build -DPHONEIDX_TESTS=ON -DPHONEIDX_WERROR=ON -DPHONEIDX_REQUIRE_ALL_TESTS=ON \
  -DPHONEIDX_WINDOWS_EXE="$PWD/build-windows/phoneidx.exe" \
  -DPHONEIDX_WINDOWS32_EXE="$PWD/build-windows32/phoneidx.exe" -DPHONEIDX_DOS_DIR="$PWD/build-dos" >/dev/null
cmake --build build -j "$jobs"
failed=""
ctest --test-dir build --output-on-failure --parallel 4 || failed="$failed native"
for preset in arm64 armhf; do
  echo "== the suite on $preset, under qemu-user"
  ctest --preset "$preset" || failed="$failed $preset"
done
if [ -n "$failed" ]; then
  echo "run_suite.sh: failures in:$failed" >&2
  exit 1
fi
