# Main window: the widget kit, chat transcript, pages and (when present) the code studio page.
target_link_libraries(ovix PUBLIC skelda fennick lumbrel)
if(EXISTS ${CMAKE_SOURCE_DIR}/src/calvast/include/calvast/studio_page.h)
  target_link_libraries(ovix PUBLIC calvast)
endif()
