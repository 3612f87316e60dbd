# The trace on the small volume that tests/small_volume.cmake mounts.
set_tests_properties(trace_full_disk_tests PROPERTIES FIXTURES_REQUIRED small_volume
    RESOURCE_LOCK small_volume)
