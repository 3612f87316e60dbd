# The version snippet of docs/HOST.md, which ships as
# examples/InstalledVersion.c: the guide shows the file as it is, built as a
# host builds it (C89, pedantic, beside windows.h) and run against the DLLs
# beside it. It must print the plug-in's version as the header's and call
# only the plug-in usable.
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
# Written only when it changed, so a configure doesn't rebuild anything.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/host_guide/InstalledVersion.c
     CONTENT "${snippet}" @ONLY)
add_test(NAME host_guide_snippet_ships
    COMMAND ${CMAKE_COMMAND} -E compare_files ${CMAKE_CURRENT_BINARY_DIR}/host_guide/InstalledVersion.c
            ${PROJECT_SOURCE_DIR}/examples/InstalledVersion.c)

add_executable(InstalledVersion ${PROJECT_SOURCE_DIR}/examples/InstalledVersion.c)
set_target_properties(InstalledVersion PROPERTIES C_STANDARD 90 C_STANDARD_REQUIRED ON
                      C_EXTENSIONS OFF)
target_include_directories(InstalledVersion PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_options(InstalledVersion PRIVATE -pedantic)
target_link_libraries(InstalledVersion PRIVATE sattuner_warnings version)
add_dependencies(InstalledVersion SatTunerPlugin SatTestTuner)

add_test(NAME host_guide_installed_version COMMAND InstalledVersion SatTunerPlugin.dll)
add_test(NAME host_guide_installed_version_test_tuner COMMAND InstalledVersion SatTestTuner.dll)
set_tests_properties(host_guide_installed_version host_guide_installed_version_test_tuner
    PROPERTIES WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(host_guide_installed_version PROPERTIES PASS_REGULAR_EXPRESSION
    "^SatTunerPlugin.dll: SatTunerPlugin ${PROJECT_VERSION}, header ${PROJECT_VERSION}\r?\nthis host can use it\r?\n$")
set_tests_properties(host_guide_installed_version_test_tuner PROPERTIES PASS_REGULAR_EXPRESSION
    "^SatTestTuner.dll: SatTestTuner ${PROJECT_VERSION}, header ${PROJECT_VERSION}\r?\nnot the plug-in: this host can't use it\r?\n$")

# The guide shows the header's version macros as they stand, and the
# changelog's newest entry is this version's: what it lists is what this
# version number tells apart.
add_test(NAME host_guide_version
    COMMAND sh -c [=[grep -qxF "#define SATTUNER_VERSION_STRING \"$1\"" "$2" && [ "$(grep -m1 '^## ' "$3")" = "## $1" ]]=]
            host_guide_version ${PROJECT_VERSION} ${host_guide} ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
