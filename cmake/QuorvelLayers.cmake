# The layers of the code and the rules they are built by.

# The warnings every target of ours is built with.
function(quorvel_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endif()
  # GCC 12 warns falsely of overlapping copies inside std::string's operator+
  # at -O2 (its bug 105329); the warning says nothing about our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# quorvel_layer(NAME DIRS dir... [LINKS lib...] SOURCES file...)
#
# A static library for one layer. Its include root (build/layers/NAME) holds
# links to the source folders in DIRS only: the layer itself and the layers
# below it. Sources include headers as "fiff/fiff.h", so an include of a
# higher layer's header is not found and the build fails. A generated file
# that includes every header of the layer checks the headers no source of the
# layer includes as well.
function(quorvel_layer name)
  cmake_parse_arguments(LAYER "" "" "DIRS;LINKS;SOURCES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  foreach(dir IN LISTS LAYER_DIRS)
    if(NOT EXISTS ${root}/${dir})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
    endif()
  endforeach()

  set(check ${CMAKE_BINARY_DIR}/layers/${name}_headers.cpp)
  set(lines "// Generated: every header of the layer, compiled on its own include root.\n")
  foreach(file IN LISTS LAYER_SOURCES)
    if(file MATCHES "\\.h$")
      string(REGEX REPLACE "^src/" "" header ${file})
      string(APPEND lines "#include \"${header}\"\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${check} CONTENT "${lines}")

  add_library(${name} STATIC ${LAYER_SOURCES} ${check})
  # PUBLIC: a layer above sees this layer's root besides its own.
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${LAYER_LINKS})
  quorvel_warnings(${name})
endfunction()
