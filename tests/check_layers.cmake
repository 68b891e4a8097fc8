# The folders of src/ in layers: a file may include its own folder's headers and those
# of the folders below its own in ORVELIN_LAYERS, never one above, so no two folders can
# include each other, directly or through others. Reads every #include "…" of the .h and
# .cpp files under SOURCE_DIR and fails, naming each include that goes up, or a folder
# missing from the layers. The layers and why are in docs/design.md ("Folders in layers").
#   cmake -DSOURCE_DIR=<root>/src -P tests/check_layers.cmake
#
# A folder is workspace/<name> for the core, else the folder under src/; the files
# directly in src/ (main.cpp) are the layer "main".

# From the bottom up.
set(ORVELIN_LAYERS messages files archive yaml config platform program change operations overview history settings app ui main)

# Includes that go up and are known, as "<from>><to>". Each one listed must still be
# there: the check fails once it is gone, so that the line goes with it.
if(NOT DEFINED KNOWN_PENDING)
  set(KNOWN_PENDING "")
endif()

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "check_layers: SOURCE_DIR must name the src/ folder")
endif()

# The layer of a path relative to src/ (a file's own, or an include's).
function(layer_of relative out)
  if(relative MATCHES "^workspace/([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(relative MATCHES "^([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} main PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT files)
set(problems)
set(seen_pending)
foreach(file ${files})
  layer_of("${file}" from)
  list(FIND ORVELIN_LAYERS ${from} from_rank)
  if(from_rank EQUAL -1)
    list(APPEND problems "${file}: its folder \"${from}\" has no place in the layers")
    continue()
  endif()
  # Lines with a ';' would be split by CMake's lists: #include lines have none.
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    if(NOT included MATCHES "/")
      continue() # a header beside the file, in its own folder
    endif()
    layer_of("${included}" to)
    if(to STREQUAL from)
      continue()
    endif()
    list(FIND ORVELIN_LAYERS ${to} to_rank)
    if(to_rank EQUAL -1)
      list(APPEND problems "${file}: includes \"${included}\", whose folder \"${to}\" has no place in the layers")
    elseif(to_rank GREATER from_rank)
      list(FIND KNOWN_PENDING "${from}>${to}" pending)
      if(pending EQUAL -1)
        list(APPEND problems "${file}: includes \"${included}\": ${from} may not include ${to}, which is above it")
      else()
        list(APPEND seen_pending "${from}>${to}")
      endif()
    endif()
  endforeach()
endforeach()

foreach(edge ${KNOWN_PENDING})
  list(FIND seen_pending "${edge}" found)
  if(found EQUAL -1)
    list(APPEND problems "the known include ${edge} is gone: remove it from KNOWN_PENDING")
  endif()
endforeach()

if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " listed "${problems}")
  string(REPLACE ";" " < " order "${ORVELIN_LAYERS}")
  message(FATAL_ERROR "check_layers: ${count} problem(s) with the layers (${order}):\n  ${listed}")
endif()
message(STATUS "check_layers: every include of ${SOURCE_DIR} goes down the layers")
