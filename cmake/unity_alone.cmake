# Targets built file by file: most of their files keep a file-local name that others repeat.
set(ZUVO_UNITY_OFF_TARGETS
  zuvo_platform
)

# quorvane's three heaviest test files each compile alone, so that editing one rebuilds in seconds.
set(ZUVO_UNITY_HEAVY
  tests/quorvane/excel_automation_test.cpp
  tests/quorvane/office_files_test.cpp
  tests/quorvane/word_automation_test.cpp
)

# Files compiled on their own inside unity-built targets: their file-local names repeat another
# file's of the target (an overload of the same name would otherwise be picked silently).
set(ZUVO_UNITY_ALONE
  ${ZUVO_UNITY_HEAVY}
  src/glimmet/injector.cpp
  src/glimmet/manager.cpp
  src/holtern/write.cpp
  src/ovix/live/live_send.cpp
  src/ovix/live/live_tasks.cpp
  src/ovix/startup/plain_sequence.cpp
  src/ovix/window/orb_mode.cpp
  src/ovix_modules/dernwick/surface.cpp
  src/ovix_modules/dernwick/task_store.cpp
  src/ovix_modules/trevix/assignment.cpp
  src/ovix_modules/trevix/docs/pdf_layout.cpp
  src/ovix_modules/vizmorn/cloud.cpp
  src/ovix_modules/vizmorn/gate.cpp
  src/ovix_modules/vizmorn/scan.cpp
  src/quorvane/files.cpp
  src/quorvane/windows.cpp
  tests/calvast/page_flow_test.cpp
  tests/calvast/store_test.cpp
  tests/fennick/unit_older_widgets.cpp
  tests/lumbrel/unit_automation_page.cpp
  tests/lumbrel/unit_files_page.cpp
  tests/lumbrel/unit_pc_control_page.cpp
  tests/lumbrel/unit_settings_page.cpp
  tests/ovix/startup_router_test.cpp
  tests/ovix/window13_handoff_test.cpp
  tests/ovix/window13_orb_test.cpp
  tests/ovix/window13_vision_test.cpp
  tests/ovix/window_real_overlays_test.cpp
  tests/pelloway/search_test.cpp
  tests/platform/camera_test.cpp
  tests/quorvane/location_test.cpp
  tests/skelda/visual_gallery.cpp
  tests/testkit/kit_fake_sites.cpp
  tests/zuvo_coder/flow_test.cpp
)
