# The window tests (QtTest) built for Windows with the same static Qt, on the offscreen
# platform, run under Wine by tests/windows/run_ui.sh. The stand-in IDE is the Windows
# one (tests/windows/fakes/orvelin_recording_ide.cpp), copied in place of the Linux one.
find_package(Qt6 REQUIRED COMPONENTS Test)

set(ORVELIN_TESTS ${ORVELIN_ROOT}/tests)
# The folders as the Windows program sees them through Wine's Z: drive (Qt takes "/" on
# Windows too); the runner names them again through ORVELIN_TEST_BIN and ORVELIN_TEST_DATA.
set(_bin_z "Z:${CMAKE_BINARY_DIR}/bin")
set(_data_z "Z:${ORVELIN_TESTS}/data")
set(_source_z "Z:${ORVELIN_ROOT}")

file(GLOB _support_sources CONFIGURE_DEPENDS ${ORVELIN_TESTS}/support/*.cpp)
# The core tests' fixture is written for GoogleTest, which the window tests do not use.
list(FILTER _support_sources EXCLUDE REGEX "/ProgramsWorld\\.cpp$")
add_library(orvelin_test_support STATIC ${_support_sources})
target_include_directories(orvelin_test_support PUBLIC ${ORVELIN_TESTS})
target_link_libraries(orvelin_test_support PUBLIC orvelin_ui Qt6::Test)
target_compile_definitions(orvelin_test_support PUBLIC
  ORVELIN_TEST_DATA_DIR="${_data_z}" ORVELIN_TEST_BIN_DIR="${_bin_z}"
  ORVELIN_SOURCE_DIR="${_source_z}")

# What the window tests share (tests/ui/support).
file(GLOB _window_support_sources CONFIGURE_DEPENDS ${ORVELIN_TESTS}/ui/support/*.cpp)
add_library(orvelin_window_test_support STATIC ${_window_support_sources})
target_link_libraries(orvelin_window_test_support PUBLIC orvelin_test_support)

# The stand-in IDE, under the name the tests give it (fake_ide.exe).
add_executable(fake_ide ${ORVELIN_ROOT}/tests/windows/fakes/orvelin_recording_ide.cpp)
target_include_directories(fake_ide PRIVATE ${ORVELIN_TESTS}/fakes)
target_link_libraries(fake_ide PRIVATE shell32)
# A console program, as the IDE's own command-line tools are.
set_target_properties(fake_ide PROPERTIES WIN32_EXECUTABLE OFF)

# The programs of tests/ui that the Windows run covers, and the Windows walks of
# tests/windows/ui.
# tst_correct (the correction of the settings, its Windows walk an IDE moved out of
# C:/Program Files/Arduino IDE) and every other program of tests/ui are written for both
# systems: they expect Windows' own forms there (native paths, CR LF, Windows' name rules, a
# decoration failure traced, sizes in allocation units) and skip, with the reason, what needs
# a Linux-only facility (a link made by QFile::link, a missing display, a program that opens
# a document). A new window test joins the Windows run by being there.
file(GLOB ORVELIN_WINDOW_TESTS CONFIGURE_DEPENDS ${ORVELIN_TESTS}/ui/tst_*.cpp)
set(_programs ${ORVELIN_WINDOW_TESTS})
file(GLOB _windows_programs CONFIGURE_DEPENDS ${ORVELIN_TESTS}/windows/ui/tst_*.cpp)
list(APPEND _programs ${_windows_programs})

add_custom_target(window_tests)
foreach(src ${_programs})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  set_target_properties(${name} PROPERTIES AUTOMOC ON WIN32_EXECUTABLE OFF)
  # The test's own file at -O1 (it is not shipped); the tool's libraries stay at -O2.
  target_compile_options(${name} PRIVATE -O1)
  target_link_libraries(${name} PRIVATE orvelin_window_test_support)
  orvelin_embed_qt_french(${name})
  qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin
                    EXCLUDE Qt6::QWindowsIntegrationPlugin)
  add_dependencies(${name} fake_ide)
  add_dependencies(window_tests ${name})
endforeach()
