# The host simulator's side of the wait for the dish links the simulator's
# logic and plays a shipped scenario from beside the program.
target_link_libraries(host_waits_tests PRIVATE hostsim_core)
add_dependencies(host_waits_tests hostsim hostsim_scenarios)
