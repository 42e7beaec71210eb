# The real camera vision and splash plugins next to the window's fakes.
add_dependencies(test_ovix glimmet dawnsheet)
