# Cross-compiling for another Linux processor with Debian's cross compilers;
# the tests run under qemu-user. Set PHONEIDX_CROSS_TRIPLET, PHONEIDX_QEMU and
# CMAKE_SYSTEM_PROCESSOR (as uname -m names it: the tarball's name) and
# PHONEIDX_DEBIAN_ARCH (the Debian package's), then include this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${PHONEIDX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PHONEIDX_CROSS_TRIPLET}-g++)
# The programs run with the target's own loader and libraries from Debian's
# multiarch packages (libc6:arm64, libstdc++6:arm64, libvterm0:arm64). Not
# with -L and the cross compiler's copies: those can be of another Debian
# revision than the multiarch libc that ld.so.cache then lists, and a child
# of fork() in such a mix crashes or spins. A full path, since the tests
# start programs with an environment of their own, often without PATH.
find_program(PHONEIDX_QEMU_PROGRAM ${PHONEIDX_QEMU} NO_CMAKE_FIND_ROOT_PATH)
if(NOT PHONEIDX_QEMU_PROGRAM)
  message(FATAL_ERROR "${PHONEIDX_QEMU} (Debian: qemu-user) is needed to run the ${CMAKE_SYSTEM_PROCESSOR} programs")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${PHONEIDX_QEMU_PROGRAM})
set(CMAKE_FIND_ROOT_PATH /usr/${PHONEIDX_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config finds the target's own multiarch packages (libvterm-dev:arm64).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${PHONEIDX_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
