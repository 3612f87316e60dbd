# The data folder suite runs in three places, because the plug-in looks for
# "VersionInfo.dll" only beside the host program: in bin/ beside the cdecl
# substitute, in a folder beside the stdcall one, and in a folder without it.
include(${CMAKE_CURRENT_LIST_DIR}/acp932.cmake)

set(data_path_stage ${CMAKE_BINARY_DIR}/stage/data_path)
add_custom_target(data_path_staging ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${data_path_stage}/stdcall
            ${data_path_stage}/nolibrary
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:data_path_unit_tests>
            $<TARGET_FILE:SatTunerPlugin> $<TARGET_FILE:VersionInfoStdcall>
            ${data_path_stage}/stdcall
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:data_path_unit_tests>
            $<TARGET_FILE:SatTunerPlugin> ${data_path_stage}/nolibrary
    DEPENDS data_path_unit_tests SatTunerPlugin VersionInfoStdcall
    COMMENT "Staging the data folder suite with and without VersionInfo.dll"
    VERBATIM)

add_test(NAME data_path_unit_tests_stdcall
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR}
            ${data_path_stage}/stdcall/$<TARGET_FILE_NAME:data_path_unit_tests>)
set_tests_properties(data_path_unit_tests_stdcall PROPERTIES
    ENVIRONMENT "SATTUNER_TEST_STAGE=stdcall")

# Without the library the data folder is the prefix's C:\ProgramData itself,
# shared by every program: one such test at a time.
add_test(NAME data_path_unit_tests_nolibrary
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR}
            ${data_path_stage}/nolibrary/$<TARGET_FILE_NAME:data_path_unit_tests>
            --gtest_filter=Staging.*:WithoutLibrary.*)
set_tests_properties(data_path_unit_tests_nolibrary PROPERTIES
    ENVIRONMENT "SATTUNER_TEST_STAGE=nolibrary" RESOURCE_LOCK common_appdata)

sattuner_add_acp932_test(data_path_unit_tests)
sattuner_add_acp932_test(registration_tests)
