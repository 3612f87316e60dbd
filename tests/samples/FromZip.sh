#!/usr/bin/env bash
# The release zip as a host developer gets it: unpacked into a folder of its
# own, every sample built there by the commands that docs/HOST.md prints
# (examples/README.md prints some of them again), for x86 and x64, and run
# under Wine in a prefix of its own, against the DLLs beside them. Each
# program must print what tests/samples/ expects and leave its files. The
# tool beside them must give its version and check the samples' files.
#   FromZip.sh ZIP
set -euo pipefail
zip=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/sattuner-zip.XXXXXX")
prefix=$work/wineprefix
cleanup() {
    [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "samples from the zip: $*" >&2
    exit 1
}

unzip -q "$zip" -d "$work/unpacked"
top=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
[ -n "$top" ] && [ -d "$top/examples" ] || fail "no examples/ in $zip"

# The command lines of a guide: those of its sh blocks that call a compiler.
compile_lines() {
    awk '/^```sh$/ { inside = 1; next }
         /^```/ { inside = 0 }
         inside && /^(i686|x86_64)-w64-mingw32-/' "$1"
}
guide=$(compile_lines "$top/docs/HOST.md")
readme=$(compile_lines "$top/examples/README.md")
[ -n "$guide" ] || fail "docs/HOST.md prints no build commands"
while IFS= read -r line; do
    grep -qxF -- "$line" <<<"$guide" || fail "examples/README.md builds otherwise: $line"
done <<<"$readme"

# The guide's version snippet ships as it shows it.
[ -f "$top/examples/InstalledVersion.c" ] || fail "no examples/InstalledVersion.c in $zip"
awk '/^```c$/ { fence = 1; next }
     fence && /^\/\* InstalledVersion\.c/ { take = 1 }
     { fence = 0 }
     take && /^```$/ { exit }
     take' "$top/docs/HOST.md" >"$work/snippet.c"
cmp -s "$work/snippet.c" "$top/examples/InstalledVersion.c" ||
    fail "examples/InstalledVersion.c is not the snippet of docs/HOST.md"

# Every sample, for both targets.
for source in "$top"/examples/*.c "$top"/examples/*.cpp; do
    name=$(basename "$source")
    for triple in i686 x86_64; do
        grep -qE "^$triple-w64-mingw32-.* $name( |$)" <<<"$guide" ||
            fail "docs/HOST.md doesn't build $name for $triple"
    done
done

echo "building in $top/examples:"
while IFS= read -r line; do
    echo "  $line"
    # As printed, in the folder the guide names; a warning fails too.
    output=$(cd "$top/examples" && bash -c "$line" 2>&1) || fail "failed:"$'\n'"$output"
    [ -z "$output" ] || fail "not clean:"$'\n'"$output"
done <<<"$guide"

# What InstalledVersion prints for the plug-in beside it and for the test
# tuner; the plug-in of the other bitness follows below.
version=$(sed -n 's/^#define SATTUNER_VERSION_STRING "\(.*\)"$/\1/p' "$top/include/SatTunerPlugin.h")
printf 'SatTunerPlugin.dll: SatTunerPlugin %s, header %s\nthis host can use it\n' \
    "$version" "$version" >"$work/InstalledVersion.txt"
printf 'SatTestTuner.dll: SatTestTuner %s, header %s\nnot the plug-in: this host can'"'"'t use it\n' \
    "$version" "$version" >"$work/InstalledVersion-tuner.txt"

# run ARCH EXPECTED PROGRAM [-DNAME=VALUE...]: one program in ARCH's folder.
run() {
    local arch=$1 expected=$2 program=$3
    shift 3
    cmake -DWINE_EXEC="$root/cmake/wine-exec" -DPREFIX="$prefix" -DPROGRAM_DIR="$top/$arch" \
          -DPROGRAM="$program" -DDATA=SatTunerSamples -DEXPECTED="$expected" "$@" \
          -P "$here/RunSample.cmake" >/dev/null || fail "$arch/$program"
    echo "  $arch: $program as expected"
}
echo "running under Wine:"
for arch in x86 x64; do
    other=$([ $arch = x86 ] && echo x64 || echo x86)
    printf '..\\%s\\SatTunerPlugin.dll: SatTunerPlugin %s, header %s\nbuilt for %s, this host is %s: it can'"'"'t use it\n' \
        "$other" "$version" "$version" "$other" "$arch" >"$work/InstalledVersion-other.txt"
    "$root/cmake/check-imports" "$top/$arch"/*.exe "$top/$arch"/*.dll || fail "$arch imports"
    run $arch "$here/TuningHost.txt" TuningHost.exe \
        -DFILES="MotorPosition.ini=$here/TuningHost-MotorPosition.ini"
    run $arch "$here/SampleHost.txt" 'SampleHost.exe;.\SatTunerPlugin.dll' \
        -DPOSITIONS="$here/SampleHost-MotorPosition.ini" -DFILES="Plugins/plugins.ini=$here/plugins.ini"
    run $arch "$work/InstalledVersion.txt" InstalledVersion.exe
    run $arch "$work/InstalledVersion-tuner.txt" 'InstalledVersion.exe;SatTestTuner.dll' -DSTATUS=2
    run $arch "$work/InstalledVersion-other.txt" "InstalledVersion.exe;..\\$other\\SatTunerPlugin.dll" \
        -DSTATUS=3
    # The tool: its version, and its check of the samples' files in the data
    # folder that the sample VersionInfo.dll beside it names.
    printf 'SatTunerTool %s (%s)\n' "$version" "$arch" >"$work/SatTunerTool-version.txt"
    run $arch "$work/SatTunerTool-version.txt" 'SatTunerTool.exe;--version'
    folder=$(WINEPREFIX=$prefix WINEDEBUG=-all winepath -w "$(realpath "$top/$arch")")
    folder=$folder awk '{ at = index($0, "@TOOL_FOLDER@")
                          if (at) $0 = substr($0, 1, at - 1) ENVIRON["folder"] substr($0, at + 13)
                          print }' "$here/SatTunerTool-check.txt" >"$work/SatTunerTool-check.txt"
    run $arch "$work/SatTunerTool-check.txt" 'SatTunerTool.exe;check' \
        -DPOSITIONS="$here/SampleHost-MotorPosition.ini" \
        -DINPUTS="SatTunerPlugin.ini=$here/SatTunerPlugin.ini;Plugins/plugins.ini=$here/plugins.ini"
done
echo "samples from the zip: all built and ran as expected"
