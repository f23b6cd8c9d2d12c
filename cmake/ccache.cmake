# Included by the presets after project(): every compile goes through
# ccache when it is installed, so that a build seen before (another
# folder's, the same sources with the same flags) costs a look-up.
# -DCMAKE_CXX_COMPILER_LAUNCHER= (empty) builds without it.
if(NOT DEFINED CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(UNMINT_REMINT_CCACHE ccache)
  if(UNMINT_REMINT_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${UNMINT_REMINT_CCACHE} CACHE STRING "What every C++ compile runs through")
  endif()
endif()
