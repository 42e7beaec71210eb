# The plugin rule, checked once every folder has joined the build: an optional deliverable (one
# with an API header src/api/<name>/<name>_api.h) whose library is built must also be built as
# its plugin <name> in the modules folder, or users never get it. Every plugin there needs its
# API header. Target zuvo_modules builds every plugin of the modules folder.
include_guard(GLOBAL)

# Deliverables whose plugin lands with a later change; they may stay library-only until then.
set(ZUVO_PLUGIN_PENDING)  # none: every deliverable's plugin has landed

function(zuvo_check_plugins)
  get_property(plugins GLOBAL PROPERTY ZUVO_PLUGIN_TARGETS)
  get_property(files GLOBAL PROPERTY ZUVO_PLUGIN_FILES)
  _zuvo_targets_below(${CMAKE_SOURCE_DIR} targets)  # cmake/zuvo_build.cmake
  get_property(optional GLOBAL PROPERTY ZUVO_APIS)

  set(problems "")
  foreach(name ${optional})
    if(name IN_LIST files)
      continue()
    endif()
    # A library under src/ named after the deliverable, or built in a folder of that name.
    set(libs "")
    foreach(t ${targets})
      if(t IN_LIST plugins)
        continue()
      endif()
      get_target_property(type ${t} TYPE)
      if(NOT type MATCHES "^(SHARED|STATIC|MODULE|OBJECT)_LIBRARY$")
        continue()
      endif()
      get_target_property(src ${t} SOURCE_DIR)
      get_filename_component(base ${src} NAME)
      string(FIND "${src}/" "${CMAKE_SOURCE_DIR}/src/" at)
      if(NOT at EQUAL 0)
        continue()  # tests, benchmarks and fuzz targets are not deliverables
      endif()
      if(t STREQUAL name OR base STREQUAL name)
        list(APPEND libs ${t})
      endif()
    endforeach()
    if(libs)
      if(name IN_LIST ZUVO_PLUGIN_PENDING)
        message(STATUS "plugin rule: ${name} is built as a library only for now (${libs})")
      else()
        list(APPEND problems "${name} is built as a library (${libs}) but not as its plugin: add "
          "zuvo_add_module(<target> FILE ${name} ...) (src/api/README.md)")
      endif()
    endif()
  endforeach()
  foreach(f ${files})
    if(NOT f IN_LIST optional)
      list(APPEND problems "plugin ${f} has no API folder src/api/${f} (listed in src/api/CMakeLists.txt)")
    endif()
  endforeach()
  if(problems)
    string(REPLACE ";" "\n  " text "${problems}")
    message(FATAL_ERROR "plugin rule:\n  ${text}")
  endif()

  add_custom_target(zuvo_modules)
  if(plugins)
    add_dependencies(zuvo_modules ${plugins})
  endif()
  if(TARGET zuvo_coder)
    add_dependencies(zuvo_modules zuvo_coder)
  endif()
endfunction()
