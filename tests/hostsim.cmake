# The host simulator's suite links the simulator's logic and plays the
# shipped scenarios from beside the program.
target_link_libraries(hostsim_tests PRIVATE hostsim_core)
add_dependencies(hostsim_tests hostsim hostsim_scenarios)

# Each shipped scenario also plays as a run of hostsim.exe, each in a data
# folder of its own so that runs in parallel don't share files.
file(GLOB HOSTSIM_SHIPPED_SCENARIOS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/scenarios/*.txt)
foreach(scenario ${HOSTSIM_SHIPPED_SCENARIOS})
    get_filename_component(name ${scenario} NAME_WE)
    add_test(NAME hostsim_scenario_${name} COMMAND hostsim scenarios/${name}.txt)
    set_tests_properties(hostsim_scenario_${name} PROPERTIES
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
        ENVIRONMENT "SATTUNER_SIM_APPDATAPATH=SatTunerHostSimRuns\\${name}"
        PASS_REGULAR_EXPRESSION "references: every simulated object is back where it started")
endforeach()

# The example pictures in docs/ are checked against what the program draws.
target_compile_definitions(hostsim_tests PRIVATE SATTUNER_DOCS_FOLDER="Z:${PROJECT_SOURCE_DIR}/docs")
