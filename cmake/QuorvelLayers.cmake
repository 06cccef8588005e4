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

# quorvel_layer(NAME DIRS dir... [LINKS lib...] SOURCES file...)
#
# Called from the layer's own CMakeLists.txt, its SOURCES named from there. A
# static library for one layer, whose sources may include the headers of
# the folders DIRS (itself and the layers below it) and link only LINKS. All
# layers share one include root, src/, so editors and tools see the sources
# where they are; the include rule is checked by the test layer_includes. A
# generated file that includes every header of the layer checks that each
# header compiles on its own.
function(quorvel_layer name)
  cmake_parse_arguments(LAYER "" "" "DIRS;LINKS;SOURCES" ${ARGN})
  list(GET LAYER_DIRS -1 own)
  quorvel_layer_rule(FOLDER ${own} MAY_INCLUDE ${LAYER_DIRS})

  set(check ${CMAKE_BINARY_DIR}/layers/${name}_headers.cpp)
  set(lines "// Generated: every header of the layer, compiled on its own.\n")
  foreach(file IN LISTS LAYER_SOURCES)
    if(file MATCHES "\\.h$")
      file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      string(APPEND lines "#include \"${header}\"\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${check} CONTENT "${lines}")

  add_library(${name} STATIC ${LAYER_SOURCES} ${check})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${LAYER_LINKS})
  quorvel_warnings(${name})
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
