# The samples of examples/ against the DLLs of this build, each in a data
# folder of its own (tests/samples/RunSample.cmake). `./run test` runs them
# again as built from the release zip by the guides' commands.
set(samples_dir ${CMAKE_CURRENT_LIST_DIR}/samples)
set(run_sample ${CMAKE_COMMAND} -DWINE_EXEC=${PROJECT_SOURCE_DIR}/cmake/wine-exec
               -DPREFIX=${CMAKE_BINARY_DIR}/wineprefix)

# The sample host beside the test kit's VersionInfo.dll, starting with two
# stored positions: it lists them, fails to store a third in its empty graph,
# and registers the plug-in.
add_test(NAME sample_host
    COMMAND ${run_sample} -DPROGRAM_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
            "-DPROGRAM=SampleHost.exe;.\\SatTunerPlugin.dll" -DDATA=SatTunerSampleHost
            -DEXPECTED=${samples_dir}/SampleHost.txt
            -DPOSITIONS=${samples_dir}/SampleHost-MotorPosition.ini
            -DFILES=Plugins/plugins.ini=${samples_dir}/plugins.ini
            -P ${samples_dir}/RunSample.cmake)
add_dependencies(SampleHost VersionInfo)

# The tuning sample in its zip-like folder, with the sample VersionInfo.dll:
# the blocks of each step, and the two positions it stored.
add_test(NAME tuning_host
    COMMAND ${run_sample} -DPROGRAM_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/examples
            -DPROGRAM=TuningHost.exe -DDATA=SatTunerSamples
            -DEXPECTED=${samples_dir}/TuningHost.txt
            -DFILES=MotorPosition.ini=${samples_dir}/TuningHost-MotorPosition.ini
            -P ${samples_dir}/RunSample.cmake)
