# Runs inside CPack between staging and zipping (CPACK_PRE_BUILD_SCRIPTS):
# makes the staged tree the same on every run and lists its checksums.
#  - every file and folder gets the time of SOURCE_DATE_EPOCH (./run dist
#    sets it to the last commit's time) and a fixed mode, whatever the clock
#    and the umask were when the tree was built;
#  - SHA256SUMS lists every other file, sorted, in `sha256sum -c` form.
set(stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(NOT IS_DIRECTORY "${stage}")
    message(FATAL_ERROR "no staged tree at '${stage}'")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
    file(SHA256 ${stage}/${file} sum)
    string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE ${stage}/SHA256SUMS "${sums}")

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
    set(epoch 315532800)  # 1980-01-01, the earliest time a zip can hold
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${stage}/*)
foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${entry})
        file(CHMOD ${entry} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
             GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
        file(CHMOD ${entry} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
endforeach()
execute_process(COMMAND touch -h -d @${epoch} ${stage} ${entries} COMMAND_ERROR_IS_FATAL ANY)
