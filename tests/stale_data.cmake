# Whatever a run that died left in the prefix's C:\ProgramData: before the
# suites run, files of an earlier run are put where each suite and the
# plug-in keep theirs, so every suite shows it starts clean all the same.
# A prefix never used yet holds nothing to leave behind and is not touched.
set(stale_program_data ${CMAKE_BINARY_DIR}/wineprefix/drive_c/ProgramData)
get_property(stale_suites DIRECTORY PROPERTY TESTS)
add_test(NAME stale_data_left_behind
    COMMAND ${CMAKE_COMMAND} -DPROGRAM_DATA=${stale_program_data}
            "-DSUITES=${stale_suites}" -P ${CMAKE_CURRENT_LIST_DIR}/StaleData.cmake)
set_tests_properties(stale_data_left_behind PROPERTIES FIXTURES_SETUP stale_data)
foreach(test ${stale_suites})
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED stale_data)
endforeach()
