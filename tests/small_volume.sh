#!/bin/sh
# A volume of 64 KiB for the suite that fills one up: a tmpfs mounted beside
# the Wine prefix and reached from it as C:\ProgramData\SatTunerSmallVolume.
# Usage: small_volume.sh up|down PREFIX WINE_EXEC. Where this machine may not
# mount one, "up" leaves no link and the suite skips its tests.
action=$1
prefix=$2
wine_exec=$3
volume="$prefix-small-volume"
link="$prefix/drive_c/ProgramData/SatTunerSmallVolume"
case "$action" in
up)
    [ -f "$prefix/system.reg" ] || "$wine_exec" "$prefix" cmd /c exit >/dev/null 2>&1
    mkdir -p "$volume" "$prefix/drive_c/ProgramData"
    if ! mountpoint -q "$volume"; then
        if ! mount -t tmpfs -o size=64k,mode=0777 tmpfs "$volume" 2>/dev/null; then
            rm -f "$link"
            echo "small_volume: no tmpfs can be mounted here; the suite skips"
            exit 0
        fi
    fi
    ln -sfn "$volume" "$link"
    ;;
down)
    rm -f "$link"
    if mountpoint -q "$volume"; then umount "$volume"; fi
    rmdir "$volume" 2>/dev/null
    ;;
esac
exit 0
