# The tool's suite runs SatTunerTool.exe beside it, and plugin_child, the second
# host whose stores run meanwhile. Its look at the data folder of a host
# without VersionInfo.dll reads the prefix's C:\ProgramData itself, shared
# by every program: that test runs on its own, one such test at a time.
add_dependencies(tool_tests SatTunerTool plugin_child)
set_tests_properties(tool_tests PROPERTIES ENVIRONMENT "GTEST_FILTER=-ToolCommonData.*")
add_test(NAME tool_tests_common_data COMMAND tool_tests)
set_tests_properties(tool_tests_common_data PROPERTIES
    ENVIRONMENT "GTEST_FILTER=ToolCommonData.*" RESOURCE_LOCK common_appdata)
