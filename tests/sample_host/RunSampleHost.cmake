# Runs SampleHost.exe under Wine with the substitute VersionInfo.dll beside
# it naming the data folder C:\ProgramData\SatTunerSampleHost, which is made
# afresh with two stored positions; then compares what the sample printed and
# what it registered. Arguments: WINE_EXEC, PREFIX, PROGRAM_DIR, EXPECTED.
set(data ${PREFIX}/drive_c/ProgramData/SatTunerSampleHost)

# The prefix's C: drive exists only once Wine has set the prefix up.
execute_process(COMMAND ${WINE_EXEC} ${PREFIX} cmd /c exit RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Wine could not set up ${PREFIX}")
endif()
file(REMOVE_RECURSE ${data})
file(WRITE ${data}/MotorPosition.ini
     "[Position]\r\n0=2\r\n1=Astra 19.2E,1\r\n2=Hot Bird 13E,2\r\n")

set(ENV{SATTUNER_SIM_APPDATAPATH} SatTunerSampleHost)
execute_process(COMMAND ${WINE_EXEC} ${PREFIX} SampleHost.exe .\\SatTunerPlugin.dll
                WORKING_DIRECTORY ${PROGRAM_DIR}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" output "${output}")
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "SampleHost.exe exited with ${status} and printed:\n${output}${errors}"
                        "expected:\n${expected}")
endif()

set(registration ${data}/Plugins/plugins.ini)
if(NOT EXISTS ${registration})
    message(FATAL_ERROR "no registration entry: ${registration} is missing")
endif()
file(READ ${registration} entry)
string(REPLACE "\r\n" "\n" entry "${entry}")
set(expected_entry
    "[KRVCard DVBS BDA Tuner/Demod]\nDriver=SatTunerPlugin.dll\nNetworkType=DVB_Satellite\n")
if(NOT entry STREQUAL expected_entry)
    message(FATAL_ERROR "registration entry:\n${entry}expected:\n${expected_entry}")
endif()
message(STATUS "SampleHost.exe printed what was expected and registered the plug-in")
