# The core must build where there is no C++ library at all (a DOS
# cross-compile): it may include only <stddef.h>, <stdint.h> and its own
# headers, must compile for a bare 16-bit target, and may call nothing but
# the few routines a compiler emits on its own. PHONEQRY.COM's own code
# (src/query) is held to the same.
#   cmake -DSOURCE_DIR=... -DCORE_LIB=... [-DCLANG=...] [-DNM=...] -P check_freestanding.cmake
file(GLOB_RECURSE core_files
  ${SOURCE_DIR}/src/failure/* ${SOURCE_DIR}/src/text/* ${SOURCE_DIR}/src/bbs_files/*
  ${SOURCE_DIR}/src/phone_index/* ${SOURCE_DIR}/src/line_editor/* ${SOURCE_DIR}/src/index_run/*
  ${SOURCE_DIR}/src/bbs_home/* ${SOURCE_DIR}/src/roles/* ${SOURCE_DIR}/src/query/*)
set(failures "")
foreach(f ${core_files})
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(NOT line MATCHES "<(stddef|stdint)\\.h>" AND NOT line MATCHES "\"(failure|text|bbs_files|bbs_home|phone_index|line_editor|index_run|roles|query)/[a-z_]+\\.h\"")
      string(APPEND failures "${f}: ${line}\n")
    endif()
  endforeach()
endforeach()

if(CLANG)
  foreach(f ${core_files})
    if(f MATCHES "\\.cc$")
      execute_process(
        COMMAND ${CLANG} --target=i386-unknown-none -m16 -ffreestanding -fno-exceptions -fno-rtti
                -fno-pic -std=c++17 -Wall -Wextra -Werror -I${SOURCE_DIR}/src "-DPHONEIDX_VERSION=\"0\""
                -DPHONEIDX_SMALL_TABLES -fsyntax-only ${f}
        RESULT_VARIABLE rc ERROR_VARIABLE err)
      if(NOT rc EQUAL 0)
        string(APPEND failures "${f} does not compile freestanding:\n${err}\n")
      endif()
    endif()
  endforeach()
endif()

if(NM)
  execute_process(COMMAND ${NM} -u -C ${CORE_LIB} OUTPUT_VARIABLE symbols)
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line ${lines})
    if(line MATCHES "^ +U (.+)$")
      set(sym ${CMAKE_MATCH_1})
      # Sanitizer builds add their own hooks; they are not part of the core.
      # Position-independent code on 32-bit ARM names the linker's own
      # _GLOBAL_OFFSET_TABLE_, which no library provides.
      if(NOT sym MATCHES "^phoneidx::" AND NOT sym MATCHES "^(memcpy|memmove|memset|strlen|_GLOBAL_OFFSET_TABLE_)$"
         AND NOT sym MATCHES "^__(asan|ubsan|sanitizer)_")
        string(APPEND failures "the core calls ${sym}\n")
      endif()
    endif()
  endforeach()
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
