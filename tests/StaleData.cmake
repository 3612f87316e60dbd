# cmake -DPROGRAM_DATA=<prefix>/drive_c/ProgramData -DSUITES=<tests> -P StaleData.cmake
# Leaves what a run that died would have left (see stale_data.cmake).
if(NOT EXISTS ${PROGRAM_DATA}/../../system.reg)
    return()
endif()
set(positions "[Position]\r\n0=2\r\n1=Left behind,9\r\n2=Also left,10\r\n")
set(registration "[KRVCard DVBS BDA Tuner/Demod]\r\nDriver=LeftBehind.dll\r\nNetworkType=None\r\n")
# The common folder itself, where a plug-in without a sub-folder writes.
file(WRITE ${PROGRAM_DATA}/MotorPosition.ini "${positions}")
file(WRITE ${PROGRAM_DATA}/Plugins/plugins.ini "${registration}")
# Each suite's own folder, and its first test's (the suites' programs only).
foreach(suite ${SUITES})
    if(NOT suite MATCHES "_tests($|_)")
        continue()
    endif()
    foreach(folder ${PROGRAM_DATA}/SatTunerTests/${suite} ${PROGRAM_DATA}/SatTunerTests/${suite}/t1)
        file(WRITE ${folder}/MotorPosition.ini "${positions}")
        file(WRITE ${folder}/Plugins/plugins.ini "${registration}")
    endforeach()
endforeach()
