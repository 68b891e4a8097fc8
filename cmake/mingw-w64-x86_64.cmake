# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
#   cmake -S tools/windows -B build/windows-app -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
#
# The POSIX-thread flavour of the compiler is preferred: its C++ library has the whole of
# <thread> and <mutex>, as a native Windows compiler has. The plain name is the fallback.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
foreach(_lang C CXX)
  if(_lang STREQUAL "C")
    set(_driver gcc)
  else()
    set(_driver g++)
  endif()
  find_program(_compiler_${_lang} NAMES ${_mingw}-${_driver}-posix ${_mingw}-${_driver} REQUIRED
               NO_CACHE)
  set(CMAKE_${_lang}_COMPILER ${_compiler_${_lang}})
endforeach()
find_program(CMAKE_RC_COMPILER NAMES ${_mingw}-windres)

# Headers and libraries come from the MinGW tree only; programs from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest in the cross build runs the programs through Wine when it is installed.
find_program(_wine NAMES wine NO_CACHE)
if(_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_wine})
endif()
