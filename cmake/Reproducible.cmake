# Builds that give the same bytes wherever the tree and the build folder lie: with
# ORVELIN_REPRODUCIBLE (set by tools/deb.sh and tools/windows.sh), the compiler writes
# the source folder as "." and the build folder as "build" wherever it would write a
# path (__FILE__, debug information). Off by default: a developer's debugger and test
# messages keep the real paths. Paths that the code is given on purpose (the test data
# folder, ...) are compile definitions and are left as they are.
#   orvelin_reproducible(<source root>)
option(ORVELIN_REPRODUCIBLE "Write no build machine path into the binaries" OFF)

function(orvelin_reproducible root)
  if(NOT ORVELIN_REPRODUCIBLE)
    return()
  endif()
  # The compiler applies the last matching map first: the build folder, which may lie
  # inside the source folder, comes last.
  add_compile_options("-ffile-prefix-map=${root}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
endfunction()
