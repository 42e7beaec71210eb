# Build cost: a faster linker when present, precompiled headers shared between targets, lighter
# debug information for test and bench code, and moc only for the targets that need it.
# Included once before the first target; zuvo_tune_targets() runs after the last one.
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

# A library of a deliverable's OpenCV work (`NAME`, from the caller's cv/cv_ops.{h,cpp}), which
# `OWNER` opens on first use instead of linking, so that a start that never needs it maps no
# OpenCV; built with its owner, which finds it in the program's library folder.
function(zuvo_add_cv_library NAME OWNER)
  cmake_parse_arguments(_cv "" "" "LIBS" ${ARGN})
  add_library(${NAME} SHARED cv/cv_ops.h cv/cv_ops.cpp)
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

# Unity builds: a target's C++ files compile in batches, so the heavy headers (Qt, the JSON
# library, GoogleTest) are parsed and their templates instantiated once per batch, not per file.
# The batch stays small so that touching one file rebuilds little.
option(ZUVO_UNITY "Compile each target's C++ files in batches" ON)
set(ZUVO_UNITY_BATCH 8 CACHE STRING "Files per unity batch")
# Files whose file-local names repeat another file's of the same target, or whose system headers
# leave macros behind, compile on their own (paths from the source root).
include(${CMAKE_CURRENT_LIST_DIR}/unity_alone.cmake)
list(TRANSFORM ZUVO_UNITY_ALONE PREPEND ${CMAKE_SOURCE_DIR}/)

# Programs and plugins load the project's shared libraries at run time: a rebuilt library
# relinks none of its users (their own changed objects still do).
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# A class's .cpp includes its moc output at the end ("<dir>/moc_<name>.cpp"), so the moc code
# compiles in the file's unity batch; what no .cpp includes goes to the target's mocs_compilation.
# moc waits for no other target: nothing moc reads is generated by a dependency.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Test programs' own code is built with less optimisation and line tables only; the libraries
# they test keep the program's flags. Bench and test-kit code keep -O2 with line tables only.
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

# Targets of a directory and of all directories below it.
function(_zuvo_tune_all_targets dir out)
  get_property(_t DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_s IN LISTS _subs)
    _zuvo_tune_all_targets(${_s} _st)
    list(APPEND _t ${_st})
  endforeach()
  set(${out} ${_t} PARENT_SCOPE)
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

# True when one of the files declares a Qt meta-object or includes moc output, that is when
# AUTOMOC would run moc for it. A .cpp file brings the headers of its name beside it.
function(_zuvo_needs_moc out)
  foreach(_f IN LISTS ARGN)
    get_filename_component(_dir ${_f} DIRECTORY)
    get_filename_component(_base ${_f} NAME_WLE)
    set(_files ${_f})
    if(_f MATCHES "\\.(cpp|cc|cxx|c\\+\\+)$")
      foreach(_ext h hh h++ hm hpp hxx in txx)
        list(APPEND _files ${_dir}/${_base}.${_ext} ${_dir}/${_base}_p.${_ext})
      endforeach()
    endif()
    foreach(_g IN LISTS _files)
      if(EXISTS ${_g} AND NOT IS_DIRECTORY ${_g})
        file(STRINGS ${_g} _hit LIMIT_COUNT 1 REGEX
          "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#[ \t]*include[ \t]*[\"<](moc_[^\">]*|[^\">]*\\.moc)[\">]")
        if(_hit)
          set(${out} ON PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

function(zuvo_tune_targets)
  if(ZUVO_PCH)
    _zuvo_pch_donor(core zuvo_pch_core.h Qt5::Core)
    _zuvo_pch_donor(widgets zuvo_pch_widgets.h Qt5::Widgets)
    _zuvo_pch_donor(test zuvo_pch_test.h Qt5::Core GTest::gtest nlohmann_json::nlohmann_json)
    _zuvo_pch_donor(test_widgets zuvo_pch_test_widgets.h Qt5::Widgets GTest::gtest
                    nlohmann_json::nlohmann_json)
  endif()
  _zuvo_tune_all_targets(${CMAKE_SOURCE_DIR} _targets)
  set(_moc_targets 0)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    get_target_property(_donor ${_t} ZUVO_PCH_DONOR)
    if(_donor OR NOT _type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(_srcdir ${_t} SOURCE_DIR)
    get_target_property(_srcs ${_t} SOURCES)
    set(_files "")
    set(_has_c OFF)
    set(_has_cxx OFF)
    foreach(_s IN LISTS _srcs)
      if(_s MATCHES "^\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${_s})
        set(_s ${_srcdir}/${_s})
      endif()
      list(APPEND _files ${_s})
      if(_s MATCHES "\\.c$")
        set(_has_c ON)
      elseif(_s MATCHES "\\.(cpp|cc|cxx)$")
        set(_has_cxx ON)
      endif()
    endforeach()

    if(_type MATCHES "^(SHARED|MODULE)_LIBRARY$" AND ZUVO_SHARED_LINK_OPTIONS)
      target_link_options(${_t} PRIVATE ${ZUVO_SHARED_LINK_OPTIONS})
    endif()

    # moc only where a file needs it (each moc'ed target costs a moc pass and a compile).
    get_target_property(_automoc ${_t} AUTOMOC)
    if(_automoc)
      _zuvo_needs_moc(_moc ${_files})
      if(_moc)
        math(EXPR _moc_targets "${_moc_targets} + 1")
      else()
        set_target_properties(${_t} PROPERTIES AUTOMOC OFF)
      endif()
    endif()

    # Lighter debug information where nobody needs more than a backtrace.
    get_target_property(_kind ${_t} ZUVO_KIND)
    if(_kind STREQUAL "test")
      target_compile_options(${_t} PRIVATE ${ZUVO_TEST_FLAGS})
    elseif(_srcdir MATCHES "^${CMAKE_SOURCE_DIR}/(tests|bench)(/|$)")
      target_compile_options(${_t} PRIVATE ${ZUVO_KIT_FLAGS})
    endif()

    get_target_property(_target_alone ${_t} ZUVO_UNITY_OFF)
    if(ZUVO_UNITY AND _has_cxx AND NOT _target_alone AND NOT _t IN_LIST ZUVO_UNITY_OFF_TARGETS)
      set_target_properties(${_t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZUVO_UNITY_BATCH})
      # A batch includes its files, so GCC takes their file-local test fixtures for a header's.
      target_compile_options(${_t} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
      foreach(_s IN LISTS _files)
        if(_s MATCHES "\\.(cpp|cc|cxx)$" AND EXISTS ${_s})
          # GLib headers break after Qt's keyword macros; a file that opts out keeps to itself.
          file(STRINGS ${_s} _alone LIMIT_COUNT 1 REGEX
            "#[ \t]*include[ \t]*<(glib|gio/|gobject/|libsecret/|gdk/|gtk/|X11/|xcb/)|x11_connection\\.h")
          if(_alone OR _s IN_LIST ZUVO_UNITY_ALONE)
            set_source_files_properties(${_s} TARGET_DIRECTORY ${_t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
          endif()
        endif()
      endforeach()
    endif()

    # The precompiled header of the family whose flags the target shares.
    if(ZUVO_PCH AND _has_cxx AND NOT _has_c)
      _zuvo_usage_closure(${_t} _uses)
      set(_family "")
      if("Qt5::Widgets" IN_LIST _uses)
        set(_family widgets)
      elseif("Qt5::Core" IN_LIST _uses)
        set(_family core)
      endif()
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
        # GLib headers must come before any Qt header (Qt's keyword macros break them).
        foreach(_s IN LISTS _files)
          if(_s MATCHES "\\.(cpp|cc|cxx)$" AND EXISTS ${_s})
            file(STRINGS ${_s} _glib LIMIT_COUNT 1 REGEX "#[ \t]*include[ \t]*<(glib|gio/|gobject/|libsecret/|gdk/|gtk/)")
            if(_glib)
              set_source_files_properties(${_s} TARGET_DIRECTORY ${_t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
          endif()
        endforeach()
      endif()
    endif()
  endforeach()
  message(STATUS "moc runs for ${_moc_targets} targets")
endfunction()
