# The reliability suite: its double-byte cases run again under code page 932.
include(${CMAKE_CURRENT_LIST_DIR}/acp932.cmake)
sattuner_add_acp932_test(reliability_bad_input_tests)
sattuner_add_acp932_test(reliability_damaged_files_tests)
