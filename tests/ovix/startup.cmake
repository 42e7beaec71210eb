# Start-up tests: the fake deliverables, the real plugins and the ovix program.
add_dependencies(test_ovix ovix_bin ovix_modules_tools prompt
  fake_bobbinet fake_dawnsheet fake_dernwick fake_glimmet fake_holtern fake_panecast fake_pelloway fake_prompt fake_quenlo
  fake_quorvane fake_rimshine fake_scribbard fake_sentrel fake_sitehall fake_tools fake_trevix fake_wakerun)
target_compile_definitions(test_ovix PRIVATE
  ZUVO_TEST_MODULES_DIR="${CMAKE_BINARY_DIR}/test_modules"
  ZUVO_REAL_MODULES_DIR="${ZUVO_MODULES_DIR}"
  ZUVO_OVIX_BIN="$<TARGET_FILE:ovix_bin>")

# The program with its real modules folder: every plugin of the build (later ones too) is built
# before the tests run; their API headers name the interface each one must offer.
add_dependencies(test_ovix zuvo_modules)
get_property(_zuvo_plugin_files GLOBAL PROPERTY ZUVO_PLUGIN_FILES)
string(REPLACE ";" "," _zuvo_plugin_files "${_zuvo_plugin_files}")
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/startup_program_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ZUVO_API_DIR="${CMAKE_SOURCE_DIR}/src/api"
  ZUVO_ENDPOINTS_JSON="${ZUVO_ASSETS_DIR}/endpoints.json"
  ZUVO_BUILT_PLUGINS="${_zuvo_plugin_files}")
