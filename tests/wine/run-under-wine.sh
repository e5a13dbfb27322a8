#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine, in a private prefix set up for quiet, deterministic tests:
# the Chinese code page (the program speaks GBK through the ANSI entry points), no window manager waits,
# no crash dialog. With PEOFFSET_DISPLAY=xvfb the program gets a private virtual display of its own.
#   run-under-wine.sh PROGRAM.exe [ARGS...]
set -euo pipefail

prefix=${PEOFFSET_WINEPREFIX:-${TMPDIR:-/tmp}/peoffset-wineprefix-$(id -u)}
# Programs on a display of their own get a prefix of their own: the prefix's desktop process stays tied to
# the display it first saw, so they run one at a time and end all their processes before the display goes.
if [ "${PEOFFSET_DISPLAY:-}" = xvfb ]; then prefix=$prefix-display; fi
export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

# The prefix is made once and shared by every test; a lock keeps parallel tests from making it twice.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.peoffset-ready" ]; then
  rm -rf "$prefix"
  # No display while the prefix is made, so that its progress window shows nowhere.
  DISPLAY= wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.peoffset-ready"
fi
flock -u 9
exec 9>&-

xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    wineserver -k 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if [ "${PEOFFSET_DISPLAY:-}" = xvfb ]; then
  exec 8>"$prefix.display.lock"
  flock 8
  # shellcheck source=xvfb.sh
  . "$(dirname "$0")/xvfb.sh"
  start_private_xvfb
  xvfb_pid=$XVFB_PID
fi

status=0
wine "$@" || status=$?
if [ -n "$xvfb_pid" ]; then wineserver -w; fi
exit "$status"
