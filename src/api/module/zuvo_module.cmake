# zuvo_add_module(<target> SOURCES ... [LIBS ...] [FILE name] [API target] [OUTPUT_DIR dir]
#                 [LINE_TABLES])
# Builds the plugin of an optional deliverable: a shared library "<name>.so" (".dll" on
# Windows; <name> defaults to <target>) in the program's modules folder, linked with its API
# target (default <name>_api). LINE_TABLES as for zuvo_add_library (cmake/zuvo_build.cmake).
include_guard(GLOBAL)
function(zuvo_add_module name)
  cmake_parse_arguments(M "LINE_TABLES" "OUTPUT_DIR;API;FILE" "SOURCES;LIBS" ${ARGN})
  if(NOT M_FILE)
    set(M_FILE ${name})
  endif()
  if(NOT M_OUTPUT_DIR)
    set(M_OUTPUT_DIR ${ZUVO_MODULES_DIR})
  endif()
  if(NOT M_API)
    set(M_API ${M_FILE}_api)
  endif()
  set(_options "")
  if(M_LINE_TABLES)
    list(APPEND _options LINE_TABLES)
  endif()
  zuvo_add_library(${name} SHARED ${M_SOURCES} ${_options})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${M_FILE}
    LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIR} RUNTIME_OUTPUT_DIRECTORY ${M_OUTPUT_DIR})
  target_link_libraries(${name} PUBLIC ${M_API} PRIVATE ${M_LIBS})
  # Plugins of the program's own folder, for the plugin rule and the start-up tests.
  if(M_OUTPUT_DIR STREQUAL ZUVO_MODULES_DIR)
    set_property(GLOBAL APPEND PROPERTY ZUVO_PLUGIN_TARGETS ${name})
    set_property(GLOBAL APPEND PROPERTY ZUVO_PLUGIN_FILES ${M_FILE})
  endif()
endfunction()
