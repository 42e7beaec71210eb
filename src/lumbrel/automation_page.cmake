# The automation page tells a registered reminder from one that failed.
target_link_libraries(lumbrel PRIVATE dernwick)
