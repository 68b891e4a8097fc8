include_guard(GLOBAL)

# The .cpp files of one folder of src/ for the target system: a platform file ends in
# _linux.cpp or _windows.cpp and only the one for the system being built for is kept.
# The executable's main.cpp is not a library's.
function(orvelin_sources out dir)
  file(GLOB _all CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER _all EXCLUDE REGEX "/main\\.cpp$")
  if(WIN32)
    list(FILTER _all EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER _all EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()
