# The version snippet of docs/HOST.md, taken from the guide as it stands:
# built as a host builds it (C89, pedantic, beside windows.h) and run against
# the DLL beside it, whose version it must print as the header's.
set(host_guide ${PROJECT_SOURCE_DIR}/docs/HOST.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${host_guide})
file(READ ${host_guide} host_guide_text)
set(snippet_fence "```c\n/* InstalledVersion.c")
string(FIND "${host_guide_text}" "${snippet_fence}" snippet_start)
if(snippet_start LESS 0)
    message(FATAL_ERROR "docs/HOST.md has no InstalledVersion.c snippet")
endif()
math(EXPR snippet_start "${snippet_start} + 5")  # past "```c\n"
string(SUBSTRING "${host_guide_text}" ${snippet_start} -1 snippet)
string(FIND "${snippet}" "```" snippet_end)
string(SUBSTRING "${snippet}" 0 ${snippet_end} snippet)
# Written only when it changed, so a configure doesn't rebuild it.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/host_guide/InstalledVersion.c
     CONTENT "${snippet}" @ONLY)

add_executable(InstalledVersion ${CMAKE_CURRENT_BINARY_DIR}/host_guide/InstalledVersion.c)
set_target_properties(InstalledVersion PROPERTIES C_STANDARD 90 C_STANDARD_REQUIRED ON
                      C_EXTENSIONS OFF)
target_include_directories(InstalledVersion PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_options(InstalledVersion PRIVATE -pedantic)
target_link_libraries(InstalledVersion PRIVATE sattuner_warnings version)
add_dependencies(InstalledVersion SatTunerPlugin)

add_test(NAME host_guide_installed_version COMMAND InstalledVersion SatTunerPlugin.dll)
set_tests_properties(host_guide_installed_version PROPERTIES
    WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    PASS_REGULAR_EXPRESSION
        "SatTunerPlugin.dll: ${PROJECT_VERSION}, header ${PROJECT_VERSION}\r?\nthis host can use it")

# The guide shows the header's version macros as they stand, and the
# changelog has this version's entry.
add_test(NAME host_guide_version
    COMMAND sh -c [=[grep -qxF "#define SATTUNER_VERSION_STRING \"$1\"" "$2" && grep -qxF "## $1" "$3"]=]
            host_guide_version ${PROJECT_VERSION} ${host_guide} ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
