# Runs inside CPack after zipping (CPACK_POST_BUILD_SCRIPTS). CPack adds the
# staged files in the order the file system lists them and records the
# builder's user and group, so the same tree could give a different zip on
# another machine. Info-ZIP's zip rewrites it from the same staged tree with
# entries sorted by name and without owner or extra time fields; the times
# are the ones DistStage.cmake set, stored in UTC.
get_filename_component(top ${CPACK_TEMPORARY_INSTALL_DIRECTORY} NAME)
get_filename_component(base ${CPACK_TEMPORARY_INSTALL_DIRECTORY} DIRECTORY)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${base} ${base}/${top}/*)
list(SORT files)
list(JOIN files "\n" names)
file(WRITE ${base}/zip-entries.txt "${names}\n")

set(ENV{TZ} UTC)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(REMOVE ${package})
    execute_process(COMMAND zip -q -X -D -9 ${package} -@
                    INPUT_FILE ${base}/zip-entries.txt
                    WORKING_DIRECTORY ${base}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
