# The browser build's libraries: the ones `scripts/web setup` built for wasm into
# OSTRELLE_WEB_PREFIX, under the target names the native build finds, so the engine's layers
# link the same names on both. The platform pieces the browser lacks (SDL, EGL, ALSA,
# fontconfig) are empty targets: their sources are left out of this build.
set(OSTRELLE_WEB_PREFIX "" CACHE PATH "Where scripts/web setup installed the wasm libraries")
if(NOT IS_DIRECTORY "${OSTRELLE_WEB_PREFIX}/lib")
  message(FATAL_ERROR "no wasm libraries at '${OSTRELLE_WEB_PREFIX}': run scripts/web setup")
endif()
set(_web ${OSTRELLE_WEB_PREFIX})

function(ostrelle_web_library name)
  cmake_parse_arguments(arg "" "" "LIBS;INCLUDES;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(files)
  foreach(lib IN LISTS arg_LIBS)
    list(APPEND files ${_web}/lib/${lib})
  endforeach()
  set(includes)
  foreach(dir IN LISTS arg_INCLUDES)
    list(APPEND includes ${_web}/include/${dir})
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${files}"
    INTERFACE_INCLUDE_DIRECTORIES "${includes}" INTERFACE_LINK_OPTIONS "${arg_OPTIONS}")
endfunction()

# Threads: every object shares one memory (the libraries were built with -pthread too).
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
set_target_properties(Threads::Threads PROPERTIES INTERFACE_COMPILE_OPTIONS "-pthread"
  INTERFACE_LINK_OPTIONS "-pthread")

# nlohmann-json is headers only: Debian's own, through a folder that holds nothing else.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/web_include)
if(NOT EXISTS ${CMAKE_BINARY_DIR}/web_include/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${CMAKE_BINARY_DIR}/web_include/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/web_include)

ostrelle_web_library(ostrelle_web_zlib LIBS libz.a INCLUDES .)
ostrelle_web_library(OpenSSL::Crypto LIBS libcrypto.a INCLUDES .)
ostrelle_web_library(pugixml::pugixml LIBS libpugixml.a INCLUDES .)
ostrelle_web_library(PNG::PNG LIBS libpng16.a libz.a INCLUDES .)
ostrelle_web_library(JPEG::JPEG LIBS libjpeg.a INCLUDES .)
ostrelle_web_library(PkgConfig::FREETYPE LIBS libfreetype.a libz.a INCLUDES freetype2)
ostrelle_web_library(PkgConfig::HARFBUZZ LIBS libharfbuzz.a INCLUDES harfbuzz)
ostrelle_web_library(PkgConfig::ICU LIBS libicui18n.a libicuuc.a libicudata.a INCLUDES .)
set(OpenCV_INCLUDE_DIRS ${_web}/include/opencv4)
ostrelle_web_library(opencv_core LIBS libopencv_core.a libz.a INCLUDES opencv4)
ostrelle_web_library(opencv_imgproc LIBS libopencv_imgproc.a libopencv_core.a INCLUDES opencv4)
ostrelle_web_library(opencv_features2d LIBS libopencv_features2d.a libopencv_flann.a
  libopencv_imgproc.a libopencv_core.a INCLUDES opencv4)
ostrelle_web_library(opencv_calib3d LIBS libopencv_calib3d.a libopencv_features2d.a
  libopencv_flann.a libopencv_imgproc.a libopencv_core.a INCLUDES opencv4)
# WebGL 2 is the browser's OpenGL ES 3.0.
ostrelle_web_library(PkgConfig::GLES OPTIONS -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
foreach(absent PkgConfig::EGL PkgConfig::SDL2 PkgConfig::ALSA PkgConfig::FONTCONFIG)
  add_library(${absent} INTERFACE IMPORTED GLOBAL)
endforeach()
