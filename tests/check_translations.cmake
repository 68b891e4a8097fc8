# The window's translations are complete and up to date with its sources: lupdate, run
# on a copy of each translations/*.ts with the options docs/development.md gives, finds
# no text to add or to drop, and lrelease finds no unfinished translation.
#   cmake -DSOURCE_DIR=<root> -DLUPDATE=<lupdate> -DLRELEASE=<lrelease> -DWORK=<folder>
#         -P check_translations.cmake
file(GLOB _ts_files ${SOURCE_DIR}/translations/*.ts)
if(NOT _ts_files)
  message(FATAL_ERROR "check_translations: no .ts file in ${SOURCE_DIR}/translations")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(_problems "")
foreach(_ts ${_ts_files})
  get_filename_component(_name ${_ts} NAME)
  set(_copy ${WORK}/${_name})
  file(COPY_FILE ${_ts} ${_copy})
  execute_process(COMMAND ${LUPDATE} ${SOURCE_DIR}/src/ui -I ${SOURCE_DIR}/src -extensions cpp,h
                          -locations none -no-obsolete -ts ${_copy}
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "check_translations: lupdate failed on ${_name}:\n${_out}${_err}")
  endif()
  file(READ ${_ts} _before)
  file(READ ${_copy} _after)
  if(NOT _before STREQUAL _after)
    string(APPEND _problems "\n  ${_name}: not up to date with src/ui (run lupdate as "
                            "docs/development.md says):\n${_out}")
  endif()
  execute_process(COMMAND ${LRELEASE} ${_copy} -qm ${WORK}/${_name}.qm
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "check_translations: lrelease failed on ${_name}:\n${_out}${_err}")
  endif()
  # An empty translation is "untranslated", one marked unfinished "unfinished".
  if(NOT _out MATCHES "\\(([0-9]+) finished and 0 unfinished\\)" OR _out MATCHES "untranslated")
    string(APPEND _problems "\n  ${_name}: texts without a finished translation:\n${_out}")
  endif()
endforeach()
if(_problems)
  message(FATAL_ERROR "check_translations:${_problems}")
endif()
message(STATUS "check_translations: every translation complete and up to date")
