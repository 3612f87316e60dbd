# The position file suite runs again under the code page 932, where a value
# has fewer characters than bytes and the platform cuts it by characters.
include(${CMAKE_CURRENT_LIST_DIR}/acp932.cmake)
sattuner_add_acp932_test(position_file_unit_tests)
