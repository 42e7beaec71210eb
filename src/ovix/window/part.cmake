# Main window: the widget kit, chat transcript, pages and (when present) the code studio page;
# its parts (hand-offs, vision, orb, tray, first run) use the page bus, the chat's task manager
# dialog and the kit's buttons from the same three.
target_link_libraries(ovix PUBLIC skelda fennick lumbrel)
if(EXISTS ${CMAKE_SOURCE_DIR}/src/calvast/include/calvast/studio_page.h)
  target_link_libraries(ovix PUBLIC calvast)
endif()
