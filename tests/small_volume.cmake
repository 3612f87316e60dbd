# The suite that fills up a real small volume: a tmpfs mounted for it, where
# the machine allows (tests/small_volume.sh), and taken down after.
set(small_volume_script ${CMAKE_CURRENT_LIST_DIR}/small_volume.sh)
set(small_volume_args ${CMAKE_BINARY_DIR}/wineprefix ${PROJECT_SOURCE_DIR}/cmake/wine-exec)
add_test(NAME small_volume_up COMMAND ${small_volume_script} up ${small_volume_args})
set_tests_properties(small_volume_up PROPERTIES FIXTURES_SETUP small_volume)
add_test(NAME small_volume_down COMMAND ${small_volume_script} down ${small_volume_args})
set_tests_properties(small_volume_down PROPERTIES FIXTURES_CLEANUP small_volume)
set_tests_properties(reliability_small_volume_tests PROPERTIES FIXTURES_REQUIRED small_volume
    RESOURCE_LOCK small_volume)
