# Start-up tests: the fake deliverables, the real plugins and the ovix program.
add_dependencies(test_ovix ovix_bin ovix_modules_tools prompt
  fake_bobbinet fake_dawnsheet fake_dernwick fake_glimmet fake_panecast fake_pelloway fake_prompt fake_quenlo
  fake_quorvane fake_rimshine fake_scribbard fake_sentrel fake_sitehall fake_tools fake_trevix fake_wakerun)
target_compile_definitions(test_ovix PRIVATE
  ZUVO_TEST_MODULES_DIR="${CMAKE_BINARY_DIR}/test_modules"
  ZUVO_REAL_MODULES_DIR="${ZUVO_MODULES_DIR}"
  ZUVO_OVIX_BIN="$<TARGET_FILE:ovix_bin>")
