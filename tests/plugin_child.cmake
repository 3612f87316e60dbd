# The second host that the shared-file, tool and trace suites start: the plug-in driven from
# a process of its own, beside the DLL and the substitute host library.
add_executable(plugin_child plugin_child.cpp)
target_link_libraries(plugin_child PRIVATE sattuner_sim)
add_dependencies(plugin_child SatTunerPlugin VersionInfo)
add_dependencies(reliability_shared_files_tests plugin_child)
# The trace suite starts it twice, in its trace mode.
add_dependencies(trace_tests plugin_child)
