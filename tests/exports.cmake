# The plug-in DLL as a host's loader sees it: exactly CreateBDAPlugin @1 and
# GetPluginIDList @2, by their plain names (no stdcall "@8"), and imports from
# Windows system DLLs only (the compiler's runtimes are linked in).
# objdump lists named exports as "[index] name", index = ordinal - base.
# (No semicolons in the script: CMake would split the argument there.)
add_test(NAME module_exports_table
    COMMAND sh -c [=[
        dump=$("$1" -p "$2") || exit 1
        exports=$(printf '%s\n' "$dump" | LC_ALL=C awk '
            /^Ordinal Base/ { base = $NF }
            /^Export Address Table --/ { part = "addresses"
                                         next }
            /^\[Ordinal\/Name Pointer\] Table/ { part = "names"
                                                 next }
            /^[ \t]*$/ { part = "" }
            part == "addresses" && /\+base\[/ { ++slots }
            part == "names" { gsub(/[][]/, " ")
                              print $2 " @" ($1 + base) }
            END { print "slots " slots + 0 }' | LC_ALL=C sort)
        expected='CreateBDAPlugin @1
GetPluginIDList @2
slots 2'
        status=0
        if [ "$exports" != "$expected" ]
        then
            printf 'exports of %s:\n%s\nexpected:\n%s\n' "$2" "$exports" "$expected"
            status=1
        fi
        imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ { print tolower($3) }')
        foreign=$(printf '%s\n' "$imports" | grep -v -x -E \
            '(kernel32|msvcrt|oleaut32|ole32|shell32|shlwapi|advapi32|user32|gdi32|ntdll|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll')
        if [ -z "$imports" ] || [ -n "$foreign" ]
        then
            printf 'imports of %s:\n%s\nnot system DLLs:\n%s\n' "$2" "$imports" "$foreign"
            status=1
        fi
        exit $status
    ]=] module_exports_table ${CMAKE_OBJDUMP} $<TARGET_FILE:SatTunerPlugin>)
