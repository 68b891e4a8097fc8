# The widget-free core with its Windows files, cross-compiled with MinGW-w64 into one
# statically linked test program that runs under Wine (tests/windows/run.sh). Included by
# the Windows build (tools/windows/CMakeLists.txt) with ORVELIN_WINDOWS_CORE_TESTS, beside
# or before the tool: these tests need no Qt, so run.sh configures that build without the
# tool while Qt for Windows may still be building, and the tool's build later takes the
# core libraries compiled here as they are.
set(ORVELIN_SRC ${ORVELIN_ROOT}/src)
set(_here ${CMAKE_CURRENT_LIST_DIR})

# GoogleTest from Debian's source package (googletest), built here for Windows.
set(ORVELIN_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${ORVELIN_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${ORVELIN_GTEST_SOURCE} "
                      "(Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${ORVELIN_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL)
# Debian's sources as they are: their warnings do not stop the build.
target_compile_options(gtest PRIVATE -Wno-error)
target_compile_options(gtest_main PRIVATE -Wno-error)

# And the settings check (the parameter file is the command line's, below).
add_library(orvelin_windows STATIC ${ORVELIN_SRC}/settings/SettingsCheck.cpp)
target_link_libraries(orvelin_windows PUBLIC orvelin_workspace)

# The tool's command line, answered before its window exists: widget-free files of
# src/app, taken one by one (the rest of src/app needs Qt). The version is the project's.
# The parameter file comes with it: --exporter-profil reads its settings from it.
add_library(orvelin_windows_app STATIC ${ORVELIN_SRC}/app/CommandLine.cpp
                                       ${ORVELIN_SRC}/app/arguments_windows.cpp
                                       ${ORVELIN_SRC}/app/answeroutput_windows.cpp
                                       ${ORVELIN_SRC}/settings/ParamFile.cpp)
target_include_directories(orvelin_windows_app PUBLIC ${ORVELIN_SRC})
target_link_libraries(orvelin_windows_app PRIVATE nlohmann_json::nlohmann_json)
target_link_libraries(orvelin_windows_app PUBLIC orvelin_workspace)
target_compile_definitions(orvelin_windows_app PUBLIC ORVELIN_VERSION="${PROJECT_VERSION}")
# Its words come from the message catalogue.
target_link_libraries(orvelin_windows_app PUBLIC orvelin_messages shell32)

# That start alone, as a program the tests run with arguments of their own.
add_executable(orvelin_cli ${_here}/cli/orvelin_cli.cpp)
target_link_libraries(orvelin_cli PRIVATE orvelin_windows_app)
target_link_options(orvelin_cli PRIVATE -static)

# The core's unit tests (tests/unit) are the Linux ones, built here too, with the core
# tests' support (tests/support, written without Qt) and the tests that hunt for lost
# files (tests/guarantee). The files of this folder hold the Windows-only tests.
file(GLOB UNIT_SOURCES CONFIGURE_DEPENDS ${ORVELIN_ROOT}/tests/unit/*.cpp)
# Left out, each for a reason of its own:
set(LINUX_ONLY_UNIT_TESTS
  # what Linux file systems do (permission bits, read-only mounts, links, the desktop
  # tools that record their calls): the Windows side is in this folder's files of the
  # same name
  test_creation test_moving test_nothing_lost test_reopening test_decoration test_links
  test_runningide test_systemreason test_settingscheck test_reads_per_step
  # the built Linux tool itself (this folder's test_commandline runs the Windows start)
  test_commandline
  # code that is not in this build (the parameter file, the start-up values of src/app)
  test_paramfile test_startupvalues
  # a whole run of the Linux test driver through the shell, in each language
  test_messages)
# The other files run here as they are: a case about what only Linux does (permission
# bits, links where Wine makes none, a limit on a file's size, du, the freedesktop.org
# trash) is skipped with its reason, or left out by #ifndef _WIN32 where it cannot build.
foreach(name ${LINUX_ONLY_UNIT_TESTS})
  list(FILTER UNIT_SOURCES EXCLUDE REGEX "/${name}\\.cpp$")
endforeach()
file(GLOB TEST_SOURCES CONFIGURE_DEPENDS ${_here}/*.cpp
     ${ORVELIN_ROOT}/tests/guarantee/*.cpp)
add_executable(orvelin_windows_tests ${TEST_SOURCES} ${UNIT_SOURCES}
                                     ${ORVELIN_ROOT}/tests/support/CoreSupport.cpp
                                     ${ORVELIN_ROOT}/tests/support/ProgramsWorld.cpp)
target_include_directories(orvelin_windows_tests PRIVATE ${ORVELIN_ROOT}/tests)
# The tests' own files at -O1: they are not shipped, and compile a fifth faster; the core
# they test is the tool's, at -O2.
target_compile_options(orvelin_windows_tests PRIVATE -O1)
# The committed test input files, as Wine reaches the Unix side (its drive Z:).
target_compile_definitions(orvelin_windows_tests PRIVATE
  ORVELIN_TEST_DATA_DIR="Z:${ORVELIN_ROOT}/tests/data")
target_link_libraries(orvelin_windows_tests PRIVATE orvelin_windows orvelin_windows_app
                                                    GTest::gtest GTest::gtest_main)
add_dependencies(orvelin_windows_tests orvelin_cli)
# Fully static: Wine (or a bare Windows) needs none of MinGW's DLLs.
target_link_options(orvelin_windows_tests PRIVATE -static)

# The tests' driver (tests/guarantee/driver): one operation of the core in a process of
# its own, beside the test program.
add_executable(orvelin_operation ${ORVELIN_ROOT}/tests/guarantee/driver/orvelin_operation.cpp
                                 ${ORVELIN_ROOT}/tests/guarantee/OperationArguments.cpp)
target_link_libraries(orvelin_operation PRIVATE orvelin_windows)
target_link_options(orvelin_operation PRIVATE -static)
add_dependencies(orvelin_windows_tests orvelin_operation)

# Small programs that stand in for outside programs (the IDE), beside the test program.
file(GLOB FAKE_PROGRAMS CONFIGURE_DEPENDS ${_here}/fakes/*.cpp)
foreach(src ${FAKE_PROGRAMS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_options(${name} PRIVATE -static)
  target_link_libraries(${name} PRIVATE shell32)
  # The record layout shared with the Linux stand-in.
  target_include_directories(${name} PRIVATE ${ORVELIN_ROOT}/tests/fakes)
  add_dependencies(orvelin_windows_tests ${name})
endforeach()

enable_testing()
add_test(NAME windows COMMAND orvelin_windows_tests)
