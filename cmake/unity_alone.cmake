# Targets built file by file (none: every target's file-local names are its own file's).
set(ZUVO_UNITY_OFF_TARGETS
)

# quorvane's three heaviest test files each compile alone, so that editing one rebuilds in seconds.
set(ZUVO_UNITY_HEAVY
  tests/quorvane/excel_automation_test.cpp
  tests/quorvane/office_files_test.cpp
  tests/quorvane/word_automation_test.cpp
)

# Files compiled on their own inside unity-built targets. File-local names (anonymous
# namespace, static, macros left defined) stay unique within a target, so a batch never picks
# another file's overload; only the heavy files above keep to themselves.
set(ZUVO_UNITY_ALONE
  ${ZUVO_UNITY_HEAVY}
)
