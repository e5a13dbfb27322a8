#!/usr/bin/env bash
# Maps the window's font, 9-point "宋体" (SimSun), to AR PL SungtiL GB in the Wine prefix WINEPREFIX,
# through Wine's font replacements. The dialog is laid out in units of SimSun's cells, 12 pixels high with
# 6-pixel half-width characters at 9 points; SungtiL GB has the same cells, so the window gets its
# designed 297x171 pixels. Without the mapping Wine takes whichever CJK font it finds, which can be one
# with wider cells (WenQuanYi Micro Hei: 14 pixels high, 7 wide, a 347x200 window).
#   WINEPREFIX=DIR map-song-font.sh
set -euo pipefail

font="AR PL SungtiL GB"
# Wine ignores a replacement by a font it does not have, and the window would silently grow again.
if ! fc-list "$font" family | grep -q .; then
  echo "map-song-font.sh: the font $font is not installed (fonts-arphic-gbsn00lp; scripts/install-deps.sh)" >&2
  exit 1
fi

# The Chinese locale, so that the name 宋体 reaches Wine's registry intact.
# shellcheck source=wine/environment.sh
. "$(dirname "$0")/wine/environment.sh"
wine_environment 936
for name in 宋体 SimSun; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$name" /t REG_SZ /d "$font" /f >/dev/null 2>&1
done
