# zuvo_add_module(<name> SOURCES ... [LIBS ...] [OUTPUT_DIR dir])
# Builds the plugin of an optional deliverable: a shared library "<name>.so" (".dll" on
# Windows) in the program's modules folder, linked with its API target <name>_api.
include_guard(GLOBAL)
function(zuvo_add_module name)
  cmake_parse_arguments(M "" "OUTPUT_DIR;API" "SOURCES;LIBS" ${ARGN})
  if(NOT M_OUTPUT_DIR)
    set(M_OUTPUT_DIR ${ZUVO_MODULES_DIR})
  endif()
  if(NOT M_API)
    set(M_API ${name}_api)
  endif()
  add_library(${name} SHARED ${M_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIR} RUNTIME_OUTPUT_DIRECTORY ${M_OUTPUT_DIR})
  target_link_libraries(${name} PUBLIC ${M_API} PRIVATE ${M_LIBS})
endfunction()
