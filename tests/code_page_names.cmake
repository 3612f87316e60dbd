# Names under the three kinds of ANSI code page: single-byte (the prefix's
# own 1252), double-byte (932) and UTF-8 (65001).
include(${CMAKE_CURRENT_LIST_DIR}/acp932.cmake)
set_tests_properties(code_page_names_tests PROPERTIES ENVIRONMENT "SATTUNER_EXPECT_ACP=1252")
sattuner_add_acp932_test(code_page_names_tests)
set_property(TEST code_page_names_tests_acp932 APPEND PROPERTY ENVIRONMENT "SATTUNER_EXPECT_ACP=932")
sattuner_add_acp65001_test(code_page_names_tests)
