# The release: one version (project(VERSION)) for every artefact, the manual
# pages, and the packages CPack and the DOS/Windows ZIP make in dist/.
#   cmake --workflow --preset release      (or tools/release.sh)

set(PHONEIDX_RELEASE_DATE "2026-12-22" CACHE STRING "Date of this release, for the manual pages and documents")
option(PHONEIDX_RELEASE "Build the DOS and Windows programs too and make the DOS/Windows ZIP" OFF)
set(PHONEIDX_DIST_DIR "${PROJECT_SOURCE_DIR}/dist" CACHE PATH "Where the release packages are written")
set(PHONEIDX_MAINTAINER "phoneidx developers <phoneidx@example.org>" CACHE STRING "Maintainer named in the Debian package")

# For this machine, or for Linux on another processor (the arm64 and armhf presets).
if(NOT UNIX OR (CMAKE_CROSSCOMPILING AND NOT CMAKE_SYSTEM_NAME STREQUAL "Linux"))
  return()
endif()

string(SUBSTRING "${PHONEIDX_RELEASE_DATE}" 0 4 PHONEIDX_RELEASE_YEAR)
string(SUBSTRING "${PHONEIDX_RELEASE_DATE}" 5 2 _month)
set(_months January February March April May June July August September October November December)
math(EXPR _month_index "${_month} - 1")
list(GET _months ${_month_index} PHONEIDX_RELEASE_MONTH_NAME)
set(PHONEIDX_MAN_DATE "${PHONEIDX_RELEASE_MONTH_NAME} ${PHONEIDX_RELEASE_YEAR}")

# The manual pages and PHONEIDX.DOC, made from the one source doc/manual.md
# by a small program of the project's own; the pages are installed
# compressed, as Debian wants them.
set(PHONEIDX_MAN_PAGES phoneidx.1 phoneidx-query.1)
set(PHONEIDX_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(PHONEIDX_ZIP_DOCS_DIR ${CMAKE_BINARY_DIR}/doszip)
set(PHONEIDX_DOS_DOC ${PHONEIDX_ZIP_DOCS_DIR}/PHONEIDX.DOC)
add_executable(make_manual ${PROJECT_SOURCE_DIR}/tools/make_manual.cc)
target_link_libraries(make_manual PRIVATE phoneidx_warnings)
list(TRANSFORM PHONEIDX_MAN_PAGES PREPEND ${PHONEIDX_MAN_DIR}/ OUTPUT_VARIABLE _man_sources)
add_custom_command(OUTPUT ${_man_sources} ${PHONEIDX_DOS_DOC}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PHONEIDX_MAN_DIR} ${PHONEIDX_ZIP_DOCS_DIR}
  COMMAND make_manual ${PROJECT_SOURCE_DIR}/doc/manual.md ${PROJECT_VERSION} ${PHONEIDX_RELEASE_DATE}
          ${PHONEIDX_MAN_DATE} ${_man_sources} ${PHONEIDX_DOS_DOC}
  DEPENDS make_manual ${PROJECT_SOURCE_DIR}/doc/manual.md
  COMMENT "Making the manual pages and PHONEIDX.DOC from doc/manual.md" VERBATIM)
find_program(PHONEIDX_GZIP gzip)
set(_man_outputs)
foreach(page ${PHONEIDX_MAN_PAGES})
  if(PHONEIDX_GZIP)
    # -n: no name or time stamp inside, so the package is the same every time.
    add_custom_command(OUTPUT ${PHONEIDX_MAN_DIR}/${page}.gz
      COMMAND ${PHONEIDX_GZIP} -9 -n -c ${PHONEIDX_MAN_DIR}/${page} > ${PHONEIDX_MAN_DIR}/${page}.gz
      DEPENDS ${PHONEIDX_MAN_DIR}/${page} VERBATIM)
    list(APPEND _man_outputs ${PHONEIDX_MAN_DIR}/${page}.gz)
  else()
    list(APPEND _man_outputs ${PHONEIDX_MAN_DIR}/${page})
  endif()
endforeach()

# The Debian changelog of a native package is the project's history.
set(PHONEIDX_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
configure_file(${PROJECT_SOURCE_DIR}/doc/copyright.in ${PHONEIDX_DOC_BUILD_DIR}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.Debian.in ${PHONEIDX_DOC_BUILD_DIR}/changelog @ONLY)
set(_doc_outputs)
if(PHONEIDX_GZIP)
  add_custom_command(OUTPUT ${PHONEIDX_DOC_BUILD_DIR}/changelog.gz
    COMMAND ${PHONEIDX_GZIP} -9 -n -c ${PHONEIDX_DOC_BUILD_DIR}/changelog > ${PHONEIDX_DOC_BUILD_DIR}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog.Debian.in VERBATIM)
  list(APPEND _doc_outputs ${PHONEIDX_DOC_BUILD_DIR}/changelog.gz)
endif()
add_custom_target(phoneidx_docs ALL DEPENDS ${_man_outputs} ${_doc_outputs} ${PHONEIDX_DOS_DOC})

install(FILES ${_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PHONEIDX_DOC_BUILD_DIR}/copyright ${_doc_outputs} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The nightly job's script is a command; the rest of contrib/ are examples.
install(PROGRAMS contrib/phoneidx-nightly DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY contrib/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/contrib PATTERN phoneidx-nightly EXCLUDE)

# The DOS/Windows ZIP: 8.3 names, CR LF text, for a BBS file area.
set(PHONEIDX_WINDOWS_EXE "" CACHE FILEPATH "A Windows phoneidx.exe (x86-64) to test under Wine")
set(PHONEIDX_WINDOWS32_EXE "" CACHE FILEPATH "A 32-bit Windows phoneidx.exe (i686), the ZIP's, to test under 32-bit Wine")
set(PHONEIDX_DOS_DIR "" CACHE PATH "A DOS build (PHONEIDX.COM and its test helpers) to test under DOSBox")
set(PHONEIDX_DOS_ZIP_NAME
    "PHIDX${PROJECT_VERSION_MAJOR}${PROJECT_VERSION_MINOR}${PROJECT_VERSION_PATCH}.ZIP")
set(_zip_dir ${PHONEIDX_ZIP_DOCS_DIR})
configure_file(${PROJECT_SOURCE_DIR}/doc/file_id.diz.in ${_zip_dir}/FILE_ID.DIZ @ONLY NEWLINE_STYLE DOS)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${_zip_dir}/LICENSE.TXT @ONLY NEWLINE_STYLE DOS)
configure_file(${PROJECT_SOURCE_DIR}/contrib/nightidx.bat ${_zip_dir}/NIGHTIDX.BAT @ONLY NEWLINE_STYLE DOS)
configure_file(${PROJECT_SOURCE_DIR}/contrib/nightidx.cmd ${_zip_dir}/NIGHTIDX.CMD @ONLY NEWLINE_STYLE DOS)

if(PHONEIDX_RELEASE)
  # The DOS and Windows programs come from their own presets' builds.
  if(NOT PHONEIDX_DOS_DIR)
    set(PHONEIDX_DOS_DIR ${PROJECT_SOURCE_DIR}/build-dos CACHE PATH "" FORCE)
  endif()
  if(NOT PHONEIDX_WINDOWS_EXE)
    set(PHONEIDX_WINDOWS_EXE ${PROJECT_SOURCE_DIR}/build-windows/phoneidx.exe CACHE FILEPATH "" FORCE)
  endif()
  if(NOT PHONEIDX_WINDOWS32_EXE)
    set(PHONEIDX_WINDOWS32_EXE ${PROJECT_SOURCE_DIR}/build-windows32/phoneidx.exe CACHE FILEPATH "" FORCE)
  endif()
  # The ARM packages are made by their own presets' builds, into the same dist/.
  add_custom_target(phoneidx_cross_builds ALL
    COMMAND ${CMAKE_COMMAND} --preset windows
    COMMAND ${CMAKE_COMMAND} --build --preset windows
    COMMAND ${CMAKE_COMMAND} --preset windows32
    COMMAND ${CMAKE_COMMAND} --build --preset windows32
    COMMAND ${CMAKE_COMMAND} --preset dos
    COMMAND ${CMAKE_COMMAND} --build --preset dos
    COMMAND ${CMAKE_COMMAND} --preset arm64 -DPHONEIDX_DIST_DIR=${PHONEIDX_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} --build --preset arm64
    COMMAND ${CMAKE_CPACK_COMMAND} --preset arm64 -B ${PHONEIDX_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} --preset armhf -DPHONEIDX_DIST_DIR=${PHONEIDX_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} --build --preset armhf
    COMMAND ${CMAKE_CPACK_COMMAND} --preset armhf -B ${PHONEIDX_DIST_DIR}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Building the Windows, DOS and ARM programs and the ARM packages" VERBATIM USES_TERMINAL)
  # The ZIP's .exe files are the 32-bit ones, which run on 32-bit and 64-bit Windows alike.
  add_custom_target(phoneidx_dos_zip ALL
    COMMAND ${CMAKE_COMMAND} -DZIP=${PHONEIDX_DIST_DIR}/${PHONEIDX_DOS_ZIP_NAME} -DDOCS=${_zip_dir}
            -DDOS_DIR=${PHONEIDX_DOS_DIR} -DWINDOWS_EXE=${PHONEIDX_WINDOWS32_EXE}
            -DDATE=${PHONEIDX_RELEASE_DATE} -P ${PROJECT_SOURCE_DIR}/cmake/make_dos_zip.cmake
    COMMENT "Making ${PHONEIDX_DOS_ZIP_NAME}" VERBATIM)
  add_dependencies(phoneidx_dos_zip phoneidx_cross_builds phoneidx_docs)
endif()

# CPack: the Debian package and the Linux tarball from the install rules, and
# the source tarball.
set(CPACK_PACKAGE_NAME phoneidx)
set(CPACK_PACKAGE_VENDOR "The phoneidx developers")
set(CPACK_PACKAGE_CONTACT "${PHONEIDX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "phone number index PHONE.IDX for ProBoard BBSes")
set(CPACK_PACKAGE_DESCRIPTION
  "phoneidx reads the CONFIG.PRO and USERS.BBS of a ProBoard BBS and writes\nPHONE.IDX, the index of user names and phone numbers that Quilmore reads to\ntell whether a new caller's phone number is already known. DOS drive letters\nin the BBS's own paths are mapped to host folders by environment variables.\nphoneidx-query finds users by phone number, lists shared numbers and tells\nwhether the index is current.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PHONEIDX_DIST_DIR})
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_FILE_NAME "phoneidx-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(PHONEIDX_DEBIAN_ARCH)  # a cross build's (cmake/linux-*.cmake); else dpkg's own
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PHONEIDX_DEBIAN_ARCH})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "phoneidx-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "/dist/" "/CMakeUserPresets.json$")

include(CPack)
