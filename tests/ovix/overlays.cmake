# The real overlay plugins (glow, orb, mini bar) next to the fake deliverables.
add_dependencies(test_ovix rimshine bobbinet slimrail)
target_link_libraries(test_ovix PRIVATE slimrail_api)
