#!/bin/sh
# Installs, as root from Debian's archive, every package the build, the whole
# suite, the sanitizer and fuzzing runs and the release need that is not
# there yet. The 32-bit Wine and the arm64 and armhf libraries the tests run
# with come from Debian's multiarch packages; the ARM suites build GoogleTest
# from its sources (googletest).
set -eu
packages="cmake g++ make pkg-config clang lld libclang-rt-14-dev tmux libgtest-dev googletest libvterm-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386 dosbox
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user
  libc6:arm64 libstdc++6:arm64 libvterm-dev:arm64 libc6:armhf libstdc++6:armhf libvterm-dev:armhf
  groff-base lintian dpkg-dev fakeroot zip unzip systemd"
architectures="i386 arm64 armhf"

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -n "$missing" ] || exit 0
if [ "$(id -u)" != 0 ]; then
  echo "install_packages.sh: missing:$missing; run it as root to install them" >&2
  exit 1
fi
for a in $architectures; do
  dpkg --print-foreign-architectures | grep -qx "$a" || dpkg --add-architecture "$a"
done
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends $missing
