#!/usr/bin/env bash
# Saves a PNG screenshot of the running window: starts PeOffset.exe under Wine on a private virtual
# display, waits for its window, and cuts the window out of the screen.
#   screenshot.sh [OUTPUT.png]     (default: docs/screenshot.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
mkdir -p "$(dirname "$out")"

cmake --preset windows >/dev/null
cmake --build --preset windows --target PeOffset -j "$(nproc)" >/dev/null

# A prefix of its own, so that stopping the program here cannot touch a test's processes.
export PEOFFSET_WINEPREFIX=${TMPDIR:-/tmp}/peoffset-screenshot-prefix-$(id -u)

# shellcheck source=wine/xvfb.sh
. scripts/wine/xvfb.sh
start_private_xvfb
xvfb_pid=$XVFB_PID
cleanup() {
  WINEPREFIX=$PEOFFSET_WINEPREFIX wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# Make the prefix first (it shows nothing), so that the only window that then appears is the program's.
scripts/wine/run-under-wine.sh cmd /c exit >/dev/null 2>&1 || true
# The window's font as scripts/run.sh has it, so that the picture shows the window's designed size.
WINEPREFIX=$PEOFFSET_WINEPREFIX bash scripts/map-song-font.sh
scripts/wine/run-under-wine.sh build/windows/ui/PeOffset.exe &

# The window is the one top-level window of its size class; wait until it is mapped and painted.
window_geometry() {
  xwininfo -root -children | grep -E ' [0-9]+x[0-9]+\+[0-9]+\+[0-9]+' | grep -vE ' 1x1\+' | head -n 1 || true
}
geometry=""
for _ in $(seq 1 100); do
  geometry=$(window_geometry)
  [ -n "$geometry" ] && break
  sleep 0.2
done
sleep 1.5
if [ -z "$geometry" ]; then
  echo "screenshot.sh: the window did not appear" >&2
  exit 1
fi
# Again once it is painted: the window can be made at the template's place (0, 0) and centred after.
geometry=$(window_geometry)
size=$(echo "$geometry" | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' | head -n 1)
import -window root -crop "$size" +repage "$out"
echo "screenshot.sh: wrote $out ($size)"
