# GoogleTest for the suite: an installed one (Debian: libgtest-dev), else one
# built here from its sources (Debian's googletest package keeps them in
# /usr/src/googletest), so that a machine with only the sources can run it.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  set(PHONEIDX_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
      "GoogleTest's sources, built when no installed GoogleTest is found")
  if(NOT EXISTS "${PHONEIDX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "The tests need GoogleTest: install it (Debian: libgtest-dev) or its sources "
                        "(Debian: googletest), or name them with -DPHONEIDX_GOOGLETEST_SOURCE_DIR=...")
  endif()
  message(STATUS "GoogleTest built from ${PHONEIDX_GOOGLETEST_SOURCE_DIR}")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PHONEIDX_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
