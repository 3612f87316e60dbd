#!/usr/bin/env bash
# The public header as hosts build with it, by GCC and by clang for one target.
#   check.sh compile STANDARD SETUP...   HostUnit.c or HostUnit.cpp in one
#       language standard (c89 to c11, c++98 to c++20), with the header
#       before and after the platform's headers, with <initguid.h> first and
#       without it
#   check.sh link SETUP... EMULATOR...   the C and the C++ unit, both defining
#       the GUIDs, linked with a unit that only declares them, and run
# SETUP: TRIPLE SYSROOT GCC G++ CLANG CLANG++ INCLUDE_DIR OUTPUT_DIR
set -u
mode=$1 && shift
if [ "$mode" = compile ]; then standard=$1 && shift; fi
triple=$1 sysroot=$2 gcc=$3 gxx=$4 clang=$5 clangxx=$6 include=$7 out=$8
shift 8
here=$(cd "$(dirname "$0")" && pwd)
# clang takes GCC's C++ library, as the project's clang build does.
gccdir=$(dirname "$("$gcc" -print-libgcc-file-name)")
cxxlibrary=(-isystem "$gccdir/include/c++" -isystem "$gccdir/include/c++/$triple"
            -isystem "$gccdir/include/c++/backward")
warnings=(-Wall -Wextra -pedantic -Werror)
# Nothing from an earlier run may stand in for this one.
rm -rf "$out" && mkdir -p "$out"
failures=0

# compiler NAME LANGUAGE: the command line of one compiler for the target.
compiler() {
    case "$1:$2" in
        gcc:c) echo "$gcc" ;;
        gcc:c++) echo "$gxx" ;;
        clang:c) echo "$clang --target=$triple --sysroot=$sysroot" ;;
        clang:c++) echo "$clangxx --target=$triple --sysroot=$sysroot ${cxxlibrary[*]}" ;;
    esac
}

# step LABEL COMMAND...: runs one step, shows its output only when it fails.
step() {
    local label=$1 output
    shift
    if output=$("$@" 2>&1); then
        echo "ok      $label"
    else
        echo "FAILED  $label"
        printf '%s\n' "$output" | head -n 40
        failures=$((failures + 1))
    fi
}

for tool in "$gcc" "$gxx" "$clang" "$clangxx"; do
    command -v "$tool" >/dev/null || { echo "no compiler $tool"; exit 1; }
done

case "$mode" in
    compile)
        case "$standard" in
            c*++*) language=c++ source=HostUnit.cpp ;;
            *) language=c source=HostUnit.c ;;
        esac
        for name in gcc clang; do
            for order in first last; do
                for guids in initguid declared; do
                    defines=()
                    [ $order = first ] && defines+=(-DHOST_HEADER_FIRST)
                    [ $guids = initguid ] && defines+=(-DHOST_WITH_INITGUID)
                    # shellcheck disable=SC2046
                    step "$name -std=$standard header $order, GUIDs $guids" \
                        $(compiler $name $language) -std="$standard" "${warnings[@]}" \
                        -I"$include" -I"$here" "${defines[@]}" -c "$here/$source" \
                        -o "$out/$name-$order-$guids.o"
                done
            done
        done
        ;;
    link)
        for name in gcc clang; do
            link=(-static)
            # winpthread as an archive, as the project's clang build links it: GCC's
            # C++ library needs it, and clang does not add it by itself.
            [ $name = clang ] && link+=(-fuse-ld=lld -L"$gccdir" -l:libwinpthread.a)
            program="$out/$name-link.exe"
            # shellcheck disable=SC2046
            step "$name: C unit defines the GUIDs" \
                $(compiler $name c) -std=c99 "${warnings[@]}" -I"$include" -I"$here" \
                -DHOST_WITH_INITGUID -c "$here/HostUnit.c" -o "$out/$name-c.o"
            # shellcheck disable=SC2046
            step "$name: C++ unit defines them too" \
                $(compiler $name c++) -std=c++17 "${warnings[@]}" -I"$include" -I"$here" \
                -DHOST_WITH_INITGUID -DHOST_HEADER_FIRST -c "$here/HostUnit.cpp" \
                -o "$out/$name-cxx.o"
            # shellcheck disable=SC2046
            step "$name: a lean C unit only declares them" \
                $(compiler $name c) -std=c11 "${warnings[@]}" -I"$include" -I"$here" \
                -DWIN32_LEAN_AND_MEAN -c "$here/LinkMain.c" -o "$out/$name-main.o"
            # shellcheck disable=SC2046
            step "$name: linked without duplicate symbols" \
                $(compiler $name c++) "${link[@]}" "$out/$name-c.o" "$out/$name-cxx.o" \
                "$out/$name-main.o" -loleaut32 -o "$program"
            step "$name: the program's C and C++ halves agree" "$@" "$program"
        done
        ;;
    *)
        echo "unknown mode $mode"
        exit 2
        ;;
esac

[ $failures -eq 0 ] && echo "all passed" || echo "$failures failed"
[ $failures -eq 0 ]
