# libyaml from Debian's source package (libyaml), put in the build folder by
# tests/windows/fetch_libyaml.sh and built here as a static library `yaml`, as its own
# build makes it. Used by the Windows builds, which have no libyaml package to link.
set(ORVELIN_LIBYAML_SOURCE ${CMAKE_BINARY_DIR}/libyaml CACHE PATH "libyaml sources")
if(NOT EXISTS ${ORVELIN_LIBYAML_SOURCE}/include/yaml.h)
  message(FATAL_ERROR "libyaml sources not found in ${ORVELIN_LIBYAML_SOURCE}: run "
                      "tests/windows/fetch_libyaml.sh ${CMAKE_BINARY_DIR}")
endif()
# The version its CMakeLists.txt sets, which its config.h carries into api.c.
file(STRINGS ${ORVELIN_LIBYAML_SOURCE}/CMakeLists.txt _yaml_version_lines
     REGEX "^set *\\( *YAML_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+ *\\)")
foreach(_line ${_yaml_version_lines})
  string(REGEX MATCH "YAML_VERSION_([A-Z]+) +([0-9]+)" _ ${_line})
  set(YAML_VERSION_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
if(NOT DEFINED YAML_VERSION_MAJOR OR NOT DEFINED YAML_VERSION_MINOR
   OR NOT DEFINED YAML_VERSION_PATCH)
  message(FATAL_ERROR "no YAML_VERSION_* in ${ORVELIN_LIBYAML_SOURCE}/CMakeLists.txt")
endif()
file(GLOB LIBYAML_SOURCES ${ORVELIN_LIBYAML_SOURCE}/src/*.c)
add_library(yaml STATIC ${LIBYAML_SOURCES})
target_include_directories(yaml PUBLIC ${ORVELIN_LIBYAML_SOURCE}/include)
target_compile_definitions(yaml
  PUBLIC YAML_DECLARE_STATIC
  PRIVATE YAML_VERSION_MAJOR=${YAML_VERSION_MAJOR} YAML_VERSION_MINOR=${YAML_VERSION_MINOR}
          YAML_VERSION_PATCH=${YAML_VERSION_PATCH}
          YAML_VERSION_STRING="${YAML_VERSION_MAJOR}.${YAML_VERSION_MINOR}.${YAML_VERSION_PATCH}")
# Debian's sources as they are: their warnings are not ours to fix.
target_compile_options(yaml PRIVATE -w)
