# Cross-compiling for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686-posix):
# one .exe for 32-bit and 64-bit Windows alike.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PHONEIDX_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
