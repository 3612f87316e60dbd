# The public header as a host builds with it: a C unit and a C++ unit beside
# the platform's DirectShow and kernel-streaming headers, compiled by this
# build's GCC and by clang for the same target in each language standard a
# host may use (C89 to C11, C++98 to C++20), pedantic, then linked together
# and run (host_header/check.sh).
find_program(SATTUNER_HOST_CLANG clang)
find_program(SATTUNER_HOST_CLANGXX clang++)
set(host_header_setup
    ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32 ${CMAKE_FIND_ROOT_PATH}
    ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${SATTUNER_HOST_CLANG} ${SATTUNER_HOST_CLANGXX}
    ${PROJECT_SOURCE_DIR}/include)
set(host_header_check ${CMAKE_CURRENT_LIST_DIR}/host_header/check.sh)

foreach(standard c89 c99 c11 c++98 c++03 c++11 c++14 c++17 c++20)
    string(REPLACE "+" "x" name ${standard})
    add_test(NAME host_header_${name}
        COMMAND bash ${host_header_check} compile ${standard} ${host_header_setup}
                ${CMAKE_CURRENT_BINARY_DIR}/host_header/${name})
endforeach()

add_test(NAME host_header_link
    COMMAND bash ${host_header_check} link ${host_header_setup}
            ${CMAKE_CURRENT_BINARY_DIR}/host_header/link ${CMAKE_CROSSCOMPILING_EMULATOR})

# The version test reads the DLL's version resource as a host does.
target_link_libraries(host_header_tests PRIVATE version)
