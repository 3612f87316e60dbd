# Runs one sample program under Wine as a host developer runs it, with its
# data folder C:\ProgramData\DATA made afresh, compares what it printed with
# the expected output, then the INI files it left there with theirs.
# Arguments:
#   WINE_EXEC, PREFIX  cmake/wine-exec and the Wine prefix to run in
#   PROGRAM_DIR        the folder the program runs in
#   PROGRAM            the program and its arguments (a list)
#   DATA               the data sub-folder, as the program's VersionInfo.dll
#                      names it (the test kit's substitute takes it from the
#                      environment; the sample library names its own)
#   EXPECTED           the expected output
#   STATUS             optional: the exit status expected (default 0)
#   POSITIONS          optional: the MotorPosition.ini to start with
#   INPUTS             optional: PATH=FILE pairs, more files to start with,
#                      PATH relative to the data folder
#   FILES              optional: PATH=EXPECTED_FILE pairs, PATH relative to
#                      the data folder; lines compared in any order
set(data ${PREFIX}/drive_c/ProgramData/${DATA})

# The prefix's C: drive exists only once Wine has set the prefix up.
execute_process(COMMAND ${WINE_EXEC} ${PREFIX} cmd /c exit RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Wine could not set up ${PREFIX}")
endif()
file(REMOVE_RECURSE ${data})
if(POSITIONS)
    file(READ ${POSITIONS} positions)
    string(REPLACE "\n" "\r\n" positions "${positions}")
    file(WRITE ${data}/MotorPosition.ini "${positions}")
endif()
foreach(pair IN LISTS INPUTS)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 path)
    list(GET pair 1 input_file)
    file(READ ${input_file} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${data}/${path} "${text}")
endforeach()

set(ENV{SATTUNER_SIM_APPDATAPATH} ${DATA})
execute_process(COMMAND ${WINE_EXEC} ${PREFIX} ${PROGRAM}
                WORKING_DIRECTORY ${PROGRAM_DIR}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" output "${output}")
file(READ ${EXPECTED} expected)
if(NOT DEFINED STATUS)
    set(STATUS 0)
endif()
if(NOT status EQUAL STATUS OR NOT output STREQUAL expected OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} in ${PROGRAM_DIR} exited with ${status} (expected ${STATUS}) and printed:\n"
                        "${output}${errors}expected:\n${expected}")
endif()

# An INI file's lines as a sorted list.
function(ini_lines text result)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE ";" "\\;" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    list(SORT lines)
    set(${result} "${lines}" PARENT_SCOPE)
endfunction()

foreach(pair IN LISTS FILES)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 path)
    list(GET pair 1 expected_file)
    if(NOT EXISTS ${data}/${path})
        message(FATAL_ERROR "${PROGRAM} left no ${data}/${path}")
    endif()
    file(READ ${data}/${path} text)
    file(READ ${expected_file} expected_text)
    ini_lines("${text}" lines)
    ini_lines("${expected_text}" expected_lines)
    if(NOT lines STREQUAL expected_lines)
        message(FATAL_ERROR "${data}/${path}:\n${text}expected (in any order):\n${expected_text}")
    endif()
endforeach()
message(STATUS "${PROGRAM} printed what was expected and left its files")
