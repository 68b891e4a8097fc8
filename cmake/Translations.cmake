include_guard(GLOBAL)

# The window's translations: each translations/orvelin_<language>.ts, compiled by Qt's
# lrelease into orvelin_<language>.qm, is built into a target's resources as
# :/i18n/orvelin_<language>.qm (src/ui/Language.cpp loads it).
#
# lrelease runs on the build machine, for the Linux build and the Windows cross build
# alike: the static Qt for Windows has no tools that run here, so the tool is the build
# machine's own Qt 6 one (Debian package qt6-l10n-tools, in /usr/lib/qt6/bin), found
# first where the host Qt is (QT_HOST_PATH, set by the cross build).
function(orvelin_find_lrelease)
  if(ORVELIN_LRELEASE)
    return()
  endif()
  set(_hints)
  if(QT_HOST_PATH)
    list(APPEND _hints ${QT_HOST_PATH}/lib/qt6/bin ${QT_HOST_PATH}/libexec ${QT_HOST_PATH}/bin)
  elseif(NOT CMAKE_CROSSCOMPILING AND QT6_INSTALL_PREFIX)
    list(APPEND _hints ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}
                       ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS})
  endif()
  list(APPEND _hints /usr/lib/qt6/bin)
  # Qt 5's lrelease may be first on PATH (/usr/bin/lrelease): the Qt 6 folders go first.
  find_program(ORVELIN_LRELEASE NAMES lrelease lrelease-qt6 HINTS ${_hints}
               NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  find_program(ORVELIN_LRELEASE NAMES lrelease-qt6 lrelease NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ORVELIN_LRELEASE)
    message(FATAL_ERROR "Qt 6's lrelease not found (Debian package qt6-l10n-tools)")
  endif()
endfunction()

# Compiles the .ts files given after `target` and builds the .qm files into its resources.
function(orvelin_embed_translations target)
  orvelin_find_lrelease()
  set(_folder ${CMAKE_CURRENT_BINARY_DIR}/i18n)
  set(_qms)
  foreach(_ts ${ARGN})
    get_filename_component(_name ${_ts} NAME_WE)
    set(_qm ${_folder}/${_name}.qm)
    add_custom_command(OUTPUT ${_qm}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${_folder}
                       COMMAND ${ORVELIN_LRELEASE} -silent ${_ts} -qm ${_qm}
                       DEPENDS ${_ts}
                       COMMENT "Compiling the translation ${_name}.ts"
                       VERBATIM)
    list(APPEND _qms ${_qm})
  endforeach()
  qt_add_resources(${target} ${target}_translations PREFIX /i18n BASE ${_folder} FILES ${_qms})
endfunction()
