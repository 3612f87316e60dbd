# The second host that the trace suite starts twice: plug-in objects driven
# from a process of their own, beside the DLL and the substitute host library.
add_executable(trace_child trace_child.cpp)
target_link_libraries(trace_child PRIVATE sattuner_sim)
add_dependencies(trace_child SatTunerPlugin VersionInfo)
add_dependencies(trace_tests trace_child)
