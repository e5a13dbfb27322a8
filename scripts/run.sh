#!/usr/bin/env bash
# Builds PeOffset.exe and starts it: on Windows (MSYS2) directly, on Linux under Wine with the Chinese
# code page, as on a Chinese Windows, in a prefix of its own (build/wine-prefix, or PEOFFSET_WINEPREFIX)
# where the window's font has the cells the window was laid out in.
set -euo pipefail
cd "$(dirname "$0")/.."

case "$(uname -s)" in
  MINGW* | MSYS* | CYGWIN*)
    cmake -S . -B build/msys2 -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
    cmake --build build/msys2 --target PeOffset -j "$(nproc)"
    exec ./build/msys2/ui/PeOffset.exe
    ;;
esac

bash scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target PeOffset -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: PeOffset.exe is built (build/windows/ui/PeOffset.exe), but there is no display to show it on." >&2
  echo "run.sh: start it from a graphical session, or give it a virtual one: xvfb-run ./scripts/run.sh" >&2
  exit 1
fi

# shellcheck source=wine/environment.sh
. scripts/wine/environment.sh
wine_environment 936
# A prefix of its own, so that mapping the window's font changes nothing for other Wine programs.
export WINEPREFIX=${PEOFFSET_WINEPREFIX:-$PWD/build/wine-prefix}
if [ ! -d "$WINEPREFIX" ]; then
  echo "run.sh: making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
fi
bash scripts/map-song-font.sh
exec wine build/windows/ui/PeOffset.exe
