# The replaceable allocator, linked into the suites that make allocations fail.
add_library(sattuner_failing_allocator OBJECT ${CMAKE_CURRENT_LIST_DIR}/hooks/FailingAllocator.cpp)
target_include_directories(sattuner_failing_allocator PUBLIC ${CMAKE_CURRENT_LIST_DIR}/hooks)
target_link_libraries(sattuner_failing_allocator PRIVATE sattuner_warnings)
target_link_libraries(plugin_factory_unit_tests PRIVATE sattuner_failing_allocator)
