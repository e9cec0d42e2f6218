# Makes the DOS/Windows ZIP: every name in 8.3 form, at the top of the ZIP.
cmake_minimum_required(VERSION 3.21)
#   cmake -DZIP=... -DDOCS=folder -DDOS_DIR=... -DWINDOWS_EXE=... -DDATE=YYYY-MM-DD -P make_dos_zip.cmake
get_filename_component(windows_dir "${WINDOWS_EXE}" DIRECTORY)
set(stage "${ZIP}.stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")

# ZIP name <- the file it comes from; the query tools join when their builds exist.
set(required PHONEIDX.COM "${DOS_DIR}/PHONEIDX.COM" PHONEIDX.EXE "${WINDOWS_EXE}")
set(optional PHONEQRY.COM "${DOS_DIR}/PHONEQRY.COM"
             PHONEQRY.EXE "${windows_dir}/PHONEQRY.EXE"
             PHONEQRY.EXE "${windows_dir}/phoneidx-query.exe")
list(APPEND required PHONEIDX.DOC "${DOCS}/PHONEIDX.DOC" FILE_ID.DIZ "${DOCS}/FILE_ID.DIZ"
                     LICENSE.TXT "${DOCS}/LICENSE.TXT" NIGHTIDX.BAT "${DOCS}/NIGHTIDX.BAT"
                     NIGHTIDX.CMD "${DOCS}/NIGHTIDX.CMD")

set(names)
macro(take list must)
  set(items ${${list}})
  while(items)
    list(POP_FRONT items name from)
    if(EXISTS "${from}" AND NOT name IN_LIST names)
      file(COPY_FILE "${from}" "${stage}/${name}")
      list(APPEND names ${name})
    elseif(${must} AND NOT EXISTS "${from}")
      message(FATAL_ERROR "${from} is missing: build the DOS and Windows presets first")
    endif()
  endwhile()
endmacro()
take(required TRUE)
take(optional FALSE)

list(SORT names)
file(REMOVE "${ZIP}")
get_filename_component(zip_dir "${ZIP}" DIRECTORY)
file(MAKE_DIRECTORY "${zip_dir}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip "--mtime=${DATE} 00:00:00" ${names}
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${ZIP}")
endif()
file(REMOVE_RECURSE "${stage}")
message(STATUS "${ZIP}: ${names}")
