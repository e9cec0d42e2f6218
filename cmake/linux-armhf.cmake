# Linux on 32-bit ARM with hardware floating point (Raspberry Pi OS 32-bit):
# g++-arm-linux-gnueabihf, tests under qemu-arm. Debian's armhf is ARMv7: a
# Pi 2 or later, not the ARMv6 Pi 1 or Zero.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PHONEIDX_CROSS_TRIPLET arm-linux-gnueabihf)
set(PHONEIDX_QEMU qemu-arm)
set(PHONEIDX_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# GCC notes on every std::vector iterator passed by value that its ABI for
# them changed in GCC 7.1; nothing here is linked with code that old.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
