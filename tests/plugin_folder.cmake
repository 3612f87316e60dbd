# A host keeps its plug-ins in a folder of their own, away from its program
# and its "VersionInfo.dll": the plug-in copy for plugin_folder_tests sits
# in such a folder, with a decoy "VersionInfo.dll" of its own beside it.
set(plugin_folder_stage ${CMAKE_BINARY_DIR}/stage/plugin_folder/Plugins)
add_custom_target(plugin_folder_staging ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${plugin_folder_stage}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:SatTunerPlugin>
            $<TARGET_FILE:VersionInfo> ${plugin_folder_stage}
    DEPENDS SatTunerPlugin VersionInfo
    COMMENT "Staging the plug-in in a folder of its own"
    VERBATIM)
add_dependencies(plugin_folder_tests plugin_folder_staging)
set_tests_properties(plugin_folder_tests PROPERTIES
    ENVIRONMENT "SATTUNER_TEST_PLUGIN_FOLDER=${plugin_folder_stage}")
