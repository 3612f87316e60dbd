# The sample host of examples/ against the DLL beside it, in a data folder of
# its own that holds two stored positions when it starts: its output must be
# tests/sample_host/expected.txt, and its registration entry must be written.
add_test(NAME sample_host
    COMMAND ${CMAKE_COMMAND}
            -DWINE_EXEC=${PROJECT_SOURCE_DIR}/cmake/wine-exec
            -DPREFIX=${CMAKE_BINARY_DIR}/wineprefix
            -DPROGRAM_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
            -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/sample_host/expected.txt
            -P ${CMAKE_CURRENT_LIST_DIR}/sample_host/RunSampleHost.cmake)
add_dependencies(SampleHost VersionInfo)
