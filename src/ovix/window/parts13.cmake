# Hand-offs, vision, orb, tray and first-run parts of the main window: the page bus, the chat's
# task manager dialog and the widget kit's buttons.
target_link_libraries(ovix PUBLIC lumbrel fennick skelda)
