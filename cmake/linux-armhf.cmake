# Linux on 32-bit ARM with hardware floating point (Raspberry Pi OS 32-bit):
# g++-arm-linux-gnueabihf, tests under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PHONEIDX_CROSS_TRIPLET arm-linux-gnueabihf)
set(PHONEIDX_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
