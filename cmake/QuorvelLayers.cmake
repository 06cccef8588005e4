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

# quorvel_layer_rule(FOLDER folder MAY_INCLUDE folder...)
#
# Records which folders of src/ the sources of one folder may include from.
# The rules are written to layer_rules.cmake in the build folder and checked
# by the test layer_includes (cmake/CheckLayerIncludes.cmake).
function(quorvel_layer_rule)
  cmake_parse_arguments(RULE "" "FOLDER" "MAY_INCLUDE" ${ARGN})
  string(REPLACE ";" "," allowed "${RULE_MAY_INCLUDE}")
  set_property(GLOBAL APPEND PROPERTY QUORVEL_LAYER_RULES "${RULE_FOLDER}=${allowed}")
endfunction()

# quorvel_header_checks(TARGET HEADERS header...)
#
# Compiles each header of a library alone, in a translation unit of its own
# that includes nothing else, with the library's include folders: a header
# that leans on what another includes before it fails the build. The units
# form an object library that the build makes and nothing links.
function(quorvel_header_checks target)
  cmake_parse_arguments(CHECK "" "" "HEADERS" ${ARGN})
  set(checks)
  foreach(file IN LISTS CHECK_HEADERS)
    file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    string(MAKE_C_IDENTIFIER ${header} unit)
    set(check ${PROJECT_BINARY_DIR}/header_checks/${unit}.cpp)
    file(CONFIGURE OUTPUT ${check} CONTENT "// Generated: ${header} compiled on its own.\n#include \"${header}\"\n")
    list(APPEND checks ${check})
  endforeach()
  if(NOT checks)
    return()
  endif()
  add_library(${target}_header_checks OBJECT ${checks})
  target_link_libraries(${target}_header_checks PRIVATE ${target})
  quorvel_warnings(${target}_header_checks)
endfunction()

# quorvel_layer(NAME DIRS dir... [LINKS lib...] SOURCES file...)
#
# Called from the layer's own CMakeLists.txt, its SOURCES named from there. A
# static library for one layer, whose sources may include the headers of
# the folders DIRS (itself and the layers below it) and link only LINKS. All
# layers share one include root, src/, so editors and tools see the sources
# where they are; the include rule is checked by the test layer_includes.
# Each header of the layer is compiled on its own (quorvel_header_checks).
function(quorvel_layer name)
  cmake_parse_arguments(LAYER "" "" "DIRS;LINKS;SOURCES" ${ARGN})
  list(GET LAYER_DIRS -1 own)
  quorvel_layer_rule(FOLDER ${own} MAY_INCLUDE ${LAYER_DIRS})

  add_library(${name} STATIC ${LAYER_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${LAYER_LINKS})
  quorvel_warnings(${name})

  set(headers ${LAYER_SOURCES})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  quorvel_header_checks(${name} HEADERS ${headers})
endfunction()

# Writes the recorded rules for the include check.
function(quorvel_write_layer_rules path)
  get_property(rules GLOBAL PROPERTY QUORVEL_LAYER_RULES)
  set(content "# Generated: the folders each folder of src/ may include from.\n")
  foreach(rule IN LISTS rules)
    string(REPLACE "=" ";" parts "${rule}")
    list(GET parts 0 folder)
    list(GET parts 1 allowed)
    string(REPLACE "," " " allowed "${allowed}")
    string(APPEND content "set(\"MAY_INCLUDE_${folder}\" ${allowed})\nlist(APPEND FOLDERS \"${folder}\")\n")
  endforeach()
  file(CONFIGURE OUTPUT ${path} CONTENT "${content}")
endfunction()
