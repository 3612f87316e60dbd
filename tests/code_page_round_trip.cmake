# One file under two code pages: a store under 1251 (ru_RU), then under 65001
# (hi_IN) into the file the first left; and under 932, a file written under
# a single-byte code page. The first run hands its file to the second.
include(${CMAKE_CURRENT_LIST_DIR}/acp932.cmake)
sattuner_make_locale(acp1251_locale ru_RU "code page 1251")
add_dependencies(code_page_round_trip_tests acp1251_locale acp65001_locale acp932_locale)
set_tests_properties(code_page_round_trip_tests PROPERTIES
    ENVIRONMENT "LC_ALL=ru_RU.UTF-8;LOCPATH=${SATTUNER_ACP932_LOCPATH};SATTUNER_EXPECT_ACP=1251"
    FIXTURES_SETUP code_page_round_trip)
add_test(NAME code_page_round_trip_tests_acp65001 COMMAND code_page_round_trip_tests)
set_tests_properties(code_page_round_trip_tests_acp65001 PROPERTIES
    ENVIRONMENT "LC_ALL=hi_IN.UTF-8;LOCPATH=${SATTUNER_ACP932_LOCPATH};SATTUNER_EXPECT_ACP=65001"
    FIXTURES_REQUIRED code_page_round_trip)
sattuner_add_acp932_test(code_page_round_trip_tests)
set_property(TEST code_page_round_trip_tests_acp932 APPEND PROPERTY ENVIRONMENT
    "SATTUNER_EXPECT_ACP=932")
