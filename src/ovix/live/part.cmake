# The live thread's event dispatcher comes from a private Qt header (qtbase5-private-dev).
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/live_dispatcher.cpp APPEND PROPERTY INCLUDE_DIRECTORIES
  ${Qt5Core_PRIVATE_INCLUDE_DIRS})
