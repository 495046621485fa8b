# The sources of an engine layer: the .cpp files of its folder. A .cpp file in a subfolder
# would be silently left out of the build, so one stops the configure, unless its subfolder
# is built on its own (listed in `exempt`, relative to the layer).
#
# Also a script: cmake -DLAYER_DIR=<folder> -P cmake/layer_sources.cmake checks one folder.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(ostrelle_layer_sources dir out)
  # A new file is found when it appears (the build then configures again).
  set(again CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(again)
  endif()
  file(GLOB sources ${again} ${dir}/*.cpp)
  file(GLOB_RECURSE all ${again} ${dir}/*.cpp)
  foreach(file IN LISTS all)
    if(file IN_LIST sources)
      continue()
    endif()
    file(RELATIVE_PATH relative ${dir} ${file})
    set(skip FALSE)
    foreach(sub IN LISTS ARGN)
      if(relative MATCHES "^${sub}/")
        set(skip TRUE)
      endif()
    endforeach()
    if(NOT skip)
      message(FATAL_ERROR "${file} is in a subfolder of the layer ${dir}, which the layer does "
        "not build: move it into the layer's folder, or build its subfolder on its own")
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED LAYER_DIR)
  ostrelle_layer_sources(${LAYER_DIR} sources)
  message(STATUS "sources: ${sources}")
endif()
