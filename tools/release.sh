#!/bin/sh
# Makes the release packages in dist/ and checks them: the Windows and DOS
# builds, the Linux build, CPack's Debian package and tarballs, the
# DOS/Windows ZIP, then the release tests on what was written.
set -eu
cd "$(dirname "$0")/.."
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
export CMAKE_BUILD_PARALLEL_LEVEL
: "${HOME:=/root}" "${WINEDEBUG:=-all}"
export HOME WINEDEBUG
rm -rf dist
cmake --workflow --preset release
# CPack leaves its scratch folder next to the packages.
rm -rf dist/_CPack_Packages
ls -l dist
