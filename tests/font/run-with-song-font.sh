#!/usr/bin/env bash
# Runs a Windows test program under Wine on a private virtual display, in a prefix of its own where the
# window's font is mapped by scripts/map-song-font.sh, as in the prefixes of scripts/run.sh and
# scripts/screenshot.sh.
#   run-with-song-font.sh PREFIX PROGRAM.exe [ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export PEOFFSET_WINEPREFIX=$1
shift
export PEOFFSET_DISPLAY=xvfb

# The runner makes the prefix (PREFIX-display, for programs with a display) once. The replacements of an
# earlier run go first, so that the program sees what the mapping does now; every process of the prefix
# has ended before the program starts on its display.
"$root/scripts/wine/run-under-wine.sh" cmd /c exit >/dev/null 2>&1 || true
export WINEPREFIX=$PEOFFSET_WINEPREFIX-display
wine reg delete 'HKCU\Software\Wine\Fonts\Replacements' /f >/dev/null 2>&1 || true
bash "$root/scripts/map-song-font.sh"
wineserver -w
unset WINEPREFIX
exec "$root/scripts/wine/run-under-wine.sh" "$@"
