# Linux on arm64 (Raspberry Pi OS 64-bit): g++-aarch64-linux-gnu, tests under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PHONEIDX_CROSS_TRIPLET aarch64-linux-gnu)
set(PHONEIDX_QEMU qemu-aarch64)
set(PHONEIDX_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
