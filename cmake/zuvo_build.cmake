# Build cost: a faster linker when present, precompiled headers shared between targets, lighter
# debug information for test and bench code, and moc only for the targets that need it. Every
# target is made by zuvo_add_library / zuvo_add_executable (or zuvo_add_module, zuvo_add_test,
# zuvo_add_cv_library over them), which state its settings as arguments; nothing looks at the
# files' contents. Included once before the first target.
include_guard(GLOBAL)
include(CheckLinkerFlag)

# Linker: mold, else lld, when installed; ZUVO_LINKER=mold|lld|bfd|gold picks one (./dev passes
# the one it finds, as it does ccache). A linker the compiler can't use leaves the default.
set(ZUVO_LINKER "" CACHE STRING "Linker (mold, lld, bfd, gold); empty: mold or lld when present")
set(_zuvo_linkers ${ZUVO_LINKER})
if(NOT _zuvo_linkers)
  set(_zuvo_linkers mold lld)
endif()
foreach(_l IN LISTS _zuvo_linkers)
  check_linker_flag(CXX "-fuse-ld=${_l}" ZUVO_LINKER_${_l}_WORKS)
  if(ZUVO_LINKER_${_l}_WORKS)
    add_link_options(-fuse-ld=${_l})
    set(_zuvo_fuse_ld -fuse-ld=${_l})
    if(_l STREQUAL "mold")
      # mold finishes in a forked process by default; its CPU time then escapes the build's own.
      add_link_options(-Wl,--no-fork)
    endif()
    message(STATUS "Linker: ${_l}")
    break()
  endif()
endforeach()

# Start-up cost of the project's shared libraries and plugins: the dynamic loader looks up by
# name every symbol a library refers to, in every library loaded before it. -Bsymbolic-functions
# binds a library's calls, function pointers and vtable entries to its own functions at link
# time (relative relocations, no lookup): about a quarter of our libraries' symbol relocations.
# Nothing here replaces a library's function from another object; data (statics of inline
# functions, typeinfo) still binds once for the whole process. Checked with the linker chosen
# above; Qt and the system libraries are not ours to relink.
# Packed relative relocations (-z pack-relative-relocs) are left out: mold 1.10 writes the table
# without the version need glibc 2.36 asks for, so the loader refuses the file, and with the
# other linkers they save file size, not start-up time.
set(ZUVO_SHARED_LINK_OPTIONS "")
check_linker_flag(CXX "${_zuvo_fuse_ld};-Wl,-Bsymbolic-functions" ZUVO_LD_BSYMBOLIC_FUNCTIONS)
if(ZUVO_LD_BSYMBOLIC_FUNCTIONS)
  list(APPEND ZUVO_SHARED_LINK_OPTIONS -Wl,-Bsymbolic-functions)
endif()
message(STATUS "Shared library link options: ${ZUVO_SHARED_LINK_OPTIONS}")

# A shared library's debug information goes into <file>.debug beside it (found through its
# .gnu_debuglink): the file the program maps holds only what is loaded. With the debug sections
# inside, a start whose libraries are no longer in the page cache reads them too, as the kernel
# reads ahead around each page it faults in (up to read_ahead_kb, several MiB): about 20 times
# what it needs.
option(ZUVO_SPLIT_DEBUG "keep shared libraries' debug information in files of its own" ON)
if(ZUVO_SPLIT_DEBUG AND NOT CMAKE_OBJCOPY)
  set(ZUVO_SPLIT_DEBUG OFF)
endif()

# A library of a deliverable's OpenCV work (`NAME`, from the caller's cv/cv_ops.{h,cpp}), which
# `OWNER` opens on first use instead of linking, so that a start that never needs it maps no
# OpenCV; built with its owner, which finds it in the program's library folder.
function(zuvo_add_cv_library NAME OWNER)
  cmake_parse_arguments(_cv "" "" "LIBS" ${ARGN})
  zuvo_add_library(${NAME} SHARED cv/cv_ops.h cv/cv_ops.cpp NO_AUTOMOC)
  set_target_properties(${NAME} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_include_directories(${NAME} SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(${NAME} PRIVATE ${_cv_LIBS} Qt5::Gui opencv_core opencv_imgproc)
  add_dependencies(${OWNER} ${NAME})
endfunction()

# Precompiled headers (GCC). ccache caches their users only with this sloppiness, and hashes the
# large header once per change instead of once per user with the inode cache; set here so every
# checkout gets both, whatever the machine's ccache configuration says.
# Off by default: measured with GCC 12 on a virtual machine, loading a 120-170 MB header costs
# as much system time (copy-on-write page faults) as it saves in parsing, and more for library
# files that include little. Turn on where page faults are cheap.
option(ZUVO_PCH "Precompiled headers shared between targets (GCC)" OFF)
if(ZUVO_PCH AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(STATUS "ZUVO_PCH: GCC only, off for ${CMAKE_CXX_COMPILER_ID}")
  set(ZUVO_PCH OFF)
endif()
if(ZUVO_PCH)
  foreach(_lang CXX C)
    if(CMAKE_${_lang}_COMPILER_LAUNCHER MATCHES "ccache")
      set(CMAKE_${_lang}_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros
          CCACHE_INODECACHE=true ${CMAKE_${_lang}_COMPILER_LAUNCHER})
    endif()
  endforeach()
  # One set of predefined macros for all: libraries whose flags bring -pthread (_REENTRANT, a
  # no-op beside _GNU_SOURCE) share the precompiled headers of the others.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-pthread>)
endif()

# Unity builds: a target's C++ files compile in batches (in the order they are listed), so the
# heavy headers (Qt, the JSON library, GoogleTest) are parsed and their templates instantiated
# once per batch, not per file. The batch stays small so that touching one file rebuilds little.
# A file whose system headers leave macros behind (GLib, Xlib, xcb) or that is heavy enough to
# rebuild alone is named in its target's UNITY_ALONE; a target of C files only says NO_UNITY.
option(ZUVO_UNITY "Compile each target's C++ files in batches" ON)
set(ZUVO_UNITY_BATCH 8 CACHE STRING "Files per unity batch")

# Programs and plugins load the project's shared libraries at run time: a rebuilt library
# relinks none of its users (their own changed objects still do).
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# A class's .cpp includes its moc output at the end ("<dir>/moc_<name>.cpp"), so the moc code
# compiles in the file's unity batch; what no .cpp includes goes to the target's mocs_compilation.
# moc waits for no other target: nothing moc reads is generated by a dependency.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Test programs' own code is built with less optimisation and line tables only (TEST_FLAGS, set by
# zuvo_add_test); the libraries they test keep the program's flags. Bench and test-kit code keep
# -O2 with line tables only (LINE_TABLES).
set(ZUVO_TEST_FLAGS $<$<CONFIG:RelWithDebInfo>:-O1> $<$<CONFIG:RelWithDebInfo>:-g1>)
set(ZUVO_KIT_FLAGS $<$<CONFIG:RelWithDebInfo>:-g1>)

set(ZUVO_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

# One target per precompiled header, built with the flags of the targets that reuse it.
function(_zuvo_pch_donor family header)
  add_library(zuvo_pch_${family} OBJECT ${ZUVO_PCH_DIR}/zuvo_pch.cpp)
  target_include_directories(zuvo_pch_${family} PRIVATE ${ZUVO_PCH_DIR})
  target_link_libraries(zuvo_pch_${family} PRIVATE ${ARGN})
  target_precompile_headers(zuvo_pch_${family} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:<${header}>>")
  set_target_properties(zuvo_pch_${family} PROPERTIES AUTOMOC OFF ZUVO_PCH_DONOR ON)
  if(family MATCHES "^test")
    target_compile_options(zuvo_pch_${family} PRIVATE ${ZUVO_TEST_FLAGS})
  endif()
endfunction()

# zuvo_add_library(<name> <type> <sources>... [options])
# zuvo_add_executable(<name> <sources>... [options])
# add_library / add_executable with the project's per-target settings:
#   NO_AUTOMOC         no moc pass: no file of the target declares a Qt meta-object (Q_OBJECT,
#                      Q_GADGET, Q_NAMESPACE, Q_PLUGIN_METADATA) or includes moc output
#   NO_UNITY           every file compiles on its own (a target of C files)
#   UNITY_ALONE f...   these files (listed among the sources too) compile outside the batches
#   LINE_TABLES        debug information as line tables only (bench and test-kit code)
#   TEST_FLAGS         a test program's own code: -O1 and line tables only
#   CORE               (a library, in place of its type) one of the libraries the program links:
#                      its objects go into the shared library zuvo_core (zuvo_link_core)
# Shared libraries and plugins link with ZUVO_SHARED_LINK_OPTIONS.
set(_zuvo_target_options NO_AUTOMOC NO_UNITY LINE_TABLES TEST_FLAGS CORE)
set(_zuvo_target_lists UNITY_ALONE)

function(zuvo_add_library name)
  cmake_parse_arguments(Z "${_zuvo_target_options}" "" "${_zuvo_target_lists}" ${ARGN})
  if(Z_CORE)
    add_library(${name} OBJECT ${Z_UNPARSED_ARGUMENTS})
    set_target_properties(${name} PROPERTIES ZUVO_IN_CORE ON)
    set_property(GLOBAL APPEND PROPERTY ZUVO_CORE_PARTS ${name})
  else()
    add_library(${name} ${Z_UNPARSED_ARGUMENTS})
  endif()
  _zuvo_settle(${name} ${ARGN})
endfunction()

function(zuvo_add_executable name)
  cmake_parse_arguments(Z "${_zuvo_target_options}" "" "${_zuvo_target_lists}" ${ARGN})
  add_executable(${name} ${Z_UNPARSED_ARGUMENTS})
  _zuvo_settle(${name} ${ARGN})
endfunction()

function(_zuvo_settle name)
  cmake_parse_arguments(Z "${_zuvo_target_options}" "" "${_zuvo_target_lists}" ${ARGN})
  get_target_property(_type ${name} TYPE)
  if(_type MATCHES "^(SHARED|MODULE)_LIBRARY$" AND ZUVO_SHARED_LINK_OPTIONS)
    target_link_options(${name} PRIVATE ${ZUVO_SHARED_LINK_OPTIONS})
  endif()
  if(_type MATCHES "^(SHARED|MODULE)_LIBRARY$" AND ZUVO_SPLIT_DEBUG)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${name}> $<TARGET_FILE:${name}>.debug
      COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${name}>.debug $<TARGET_FILE:${name}>
      VERBATIM)
  endif()
  if(Z_NO_AUTOMOC)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  if(Z_TEST_FLAGS)
    target_compile_options(${name} PRIVATE ${ZUVO_TEST_FLAGS})
  elseif(Z_LINE_TABLES)
    target_compile_options(${name} PRIVATE ${ZUVO_KIT_FLAGS})
  endif()
  if(ZUVO_UNITY AND NOT Z_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZUVO_UNITY_BATCH})
    # A batch includes its files, so GCC takes their file-local test fixtures for a header's.
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
    if(Z_UNITY_ALONE)
      set_source_files_properties(${Z_UNITY_ALONE} TARGET_DIRECTORY ${name}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
  # The precompiled headers leave these files out too (their system headers come first).
  set(_alone "")
  foreach(_s IN LISTS Z_UNITY_ALONE)
    get_filename_component(_s ${_s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _alone ${_s})
  endforeach()
  set_target_properties(${name} PROPERTIES ZUVO_UNITY_ALONE "${_alone}")
  if(ZUVO_PCH AND NOT _type STREQUAL "INTERFACE_LIBRARY")
    set_property(GLOBAL APPEND PROPERTY ZUVO_PCH_TARGETS ${name})
  endif()
endfunction()

# Targets whose usage requirements reach a target through its link libraries.
function(_zuvo_usage_closure tgt out)
  get_target_property(_todo ${tgt} LINK_LIBRARIES)
  set(_seen "")
  while(_todo)
    list(POP_FRONT _todo _item)
    # Link-only items and other generator expressions bring no compile flags.
    if(_item MATCHES "^\\$<" OR NOT TARGET "${_item}")
      continue()
    endif()
    get_target_property(_alias ${_item} ALIASED_TARGET)
    if(_alias)
      set(_item ${_alias})
    endif()
    if(_item IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_item})
    get_target_property(_libs ${_item} INTERFACE_LINK_LIBRARIES)
    if(_libs)
      list(APPEND _todo ${_libs})
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# With ZUVO_PCH, once all targets exist: each C++ target reuses the precompiled header of the
# family whose flags it shares (from what it links), leaving out its UNITY_ALONE files.
function(zuvo_precompile_headers)
  if(NOT ZUVO_PCH)
    return()
  endif()
  _zuvo_pch_donor(core zuvo_pch_core.h Qt5::Core)
  _zuvo_pch_donor(widgets zuvo_pch_widgets.h Qt5::Widgets)
  _zuvo_pch_donor(test zuvo_pch_test.h Qt5::Core GTest::gtest nlohmann_json::nlohmann_json)
  _zuvo_pch_donor(test_widgets zuvo_pch_test_widgets.h Qt5::Widgets GTest::gtest
                  nlohmann_json::nlohmann_json)
  get_property(_targets GLOBAL PROPERTY ZUVO_PCH_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_srcs ${_t} SOURCES)
    set(_has_cxx OFF)
    set(_has_c OFF)
    foreach(_s IN LISTS _srcs)
      if(_s MATCHES "\\.c$")
        set(_has_c ON)
      elseif(_s MATCHES "\\.(cpp|cc|cxx)$")
        set(_has_cxx ON)
      endif()
    endforeach()
    if(NOT _has_cxx OR _has_c)
      continue()
    endif()
    _zuvo_usage_closure(${_t} _uses)
    set(_family "")
    if("Qt5::Widgets" IN_LIST _uses)
      set(_family widgets)
    elseif("Qt5::Core" IN_LIST _uses)
      set(_family core)
    endif()
    get_target_property(_kind ${_t} ZUVO_KIND)
    if(_family AND _kind STREQUAL "test")
      if(_family STREQUAL "widgets")
        set(_family test_widgets)
      else()
        set(_family test)
      endif()
    endif()
    if(_family)
      target_precompile_headers(${_t} REUSE_FROM zuvo_pch_${_family})
      target_include_directories(${_t} PRIVATE ${ZUVO_PCH_DIR})
      get_target_property(_alone ${_t} ZUVO_UNITY_ALONE)
      if(_alone)
        set_source_files_properties(${_alone} TARGET_DIRECTORY ${_t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endif()
  endforeach()
endfunction()

# Every target of the build made in `dir` and the folders below it.
function(_zuvo_targets_below dir out)
  get_property(_t DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_s IN LISTS _subs)
    _zuvo_targets_below(${_s} _more)
    list(APPEND _t ${_more})
  endforeach()
  set(${out} ${_t} PARENT_SCOPE)
endfunction()

# Once all targets exist: the libraries the program links (zuvo_add_library CORE, object
# libraries under their own names) become one shared library, zuvo_core, so that the loader maps
# and relocates one file before main() instead of one per library, and -Bsymbolic-functions binds
# their calls to each other at link time. A target linking an object library directly links its
# objects, so every other link to one of them becomes a link to zuvo_core_<name>: zuvo_core with
# that library's usage requirements, as the library's own shared file gave them.
function(zuvo_link_core)
  get_property(_parts GLOBAL PROPERTY ZUVO_CORE_PARTS)
  if(NOT _parts)
    return()
  endif()
  # Static initialisers run in link order: each library's after those of the libraries it uses,
  # as the loader ran them for separate files.
  set(_before "")
  foreach(_p IN LISTS _parts)
    _zuvo_usage_closure(${_p} _uses)
    foreach(_u IN LISTS _uses)
      if(_u IN_LIST _parts AND NOT _u IN_LIST _before AND NOT _u STREQUAL _p)
        message(FATAL_ERROR "zuvo_core: ${_p} uses ${_u}, which joins the build after it")
      endif()
    endforeach()
    list(APPEND _before ${_p})
  endforeach()
  # An object library passes its private links on to its users ($<LINK_ONLY:...>): they are
  # zuvo_core's own, not its users'.
  foreach(_p IN LISTS _parts)
    get_target_property(_iface ${_p} INTERFACE_LINK_LIBRARIES)
    set(_kept "")
    foreach(_i IN LISTS _iface)
      if(_i MATCHES "^\\$<LINK_ONLY:(.*)>$")
        set(_i "$<LINK_ONLY:$<$<BOOL:$<TARGET_PROPERTY:ZUVO_IN_CORE>>:${CMAKE_MATCH_1}>>")
      endif()
      list(APPEND _kept "${_i}")
    endforeach()
    set_property(TARGET ${_p} PROPERTY INTERFACE_LINK_LIBRARIES "${_kept}")
  endforeach()
  add_library(zuvo_core SHARED)
  set_target_properties(zuvo_core PROPERTIES ZUVO_IN_CORE ON)
  _zuvo_settle(zuvo_core NO_AUTOMOC)
  target_link_libraries(zuvo_core PRIVATE ${_parts})
  # The libraries' own links to each other (and to what links them back) stay usage only.
  foreach(_p IN LISTS _parts)
    add_library(zuvo_core_${_p} INTERFACE)
    target_link_libraries(zuvo_core_${_p} INTERFACE
      "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:ZUVO_IN_CORE>>>:zuvo_core>" ${_p})
  endforeach()
  _zuvo_targets_below(${CMAKE_SOURCE_DIR} _targets)
  foreach(_t IN LISTS _targets)
    if(_t IN_LIST _parts OR _t MATCHES "^zuvo_core(_.*)?$")
      continue()
    endif()
    foreach(_prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(_libs ${_t} ${_prop})
      if(NOT _libs)
        continue()
      endif()
      set(_new "")
      foreach(_l IN LISTS _libs)
        if(_l IN_LIST _parts)
          set(_l zuvo_core_${_l})
        elseif(_l MATCHES "^\\$<LINK_ONLY:([^<>]*)>$" AND CMAKE_MATCH_1 IN_LIST _parts)
          set(_l "$<LINK_ONLY:zuvo_core_${CMAKE_MATCH_1}>")
        elseif(_l MATCHES "^\\$<")
          foreach(_p IN LISTS _parts)
            if(_l MATCHES "[:;,>]${_p}[;,>]")
              message(FATAL_ERROR "zuvo_core: ${_t} links ${_p} through ${_l}: name zuvo_core_${_p} there")
            endif()
          endforeach()
        endif()
        list(APPEND _new "${_l}")
      endforeach()
      set_property(TARGET ${_t} PROPERTY ${_prop} "${_new}")
    endforeach()
  endforeach()
endfunction()
