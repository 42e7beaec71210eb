# Start-up and tool routing: the API targets of every optional deliverable it loads.
target_link_libraries(ovix PUBLIC module_api bobbinet_api dawnsheet_api dernwick_api glimmet_api holtern_api panecast_api
  pelloway_api prompt_api quenlo_api quorvane_api rimshine_api scribbard_api sentrel_api sitehall_api tools_api
  trevix_api wakerun_api)
# The widget kit registers the program's fonts before the splash.
target_link_libraries(ovix PUBLIC skelda)
