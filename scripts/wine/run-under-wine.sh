#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine, in a private prefix set up for quiet, deterministic tests:
# the Chinese code page (the program's texts are GBK), no window manager waits, no crash dialog. With
# PEOFFSET_CODE_PAGE=1252 the program runs under a Western locale instead (ANSI code page 1252), in a
# prefix of its own. With PEOFFSET_DISPLAY=xvfb the program gets a private virtual display of its own; with
# PEOFFSET_PREFIX=NAME a prefix of its own, shared only by the programs given the same NAME.
#   run-under-wine.sh PROGRAM.exe [ARGS...]
set -euo pipefail

here=$(dirname "$0")
# shellcheck source=environment.sh
. "$here/environment.sh"

prefix=${PEOFFSET_WINEPREFIX:-${TMPDIR:-/tmp}/peoffset-wineprefix-$(id -u)}
if [ -n "${PEOFFSET_PREFIX:-}" ]; then prefix=$prefix-$PEOFFSET_PREFIX; fi
case ${PEOFFSET_CODE_PAGE:-936} in
  936) ;;
  1252) prefix=$prefix-cp1252 ;;
  *) echo "run-under-wine.sh: PEOFFSET_CODE_PAGE is 936 or 1252, not $PEOFFSET_CODE_PAGE" >&2; exit 2 ;;
esac
# Programs on a display of their own get a prefix of their own: the prefix's desktop process stays tied to
# the display it first saw, so they run one at a time and end all their processes before the display goes.
if [ "${PEOFFSET_DISPLAY:-}" = xvfb ]; then prefix=$prefix-display; fi
export WINEPREFIX=$prefix
wine_environment "${PEOFFSET_CODE_PAGE:-936}"

# Seconds the prefix's server and system processes stay after the last program of the prefix ends: they
# carry one test run from program to program, and are gone soon after it.
persist=60

# Starts the prefix's server, unless one runs, and its system processes (the first program of a server
# starts them), with no descriptor of this script's: nothing of a test's output or of the locks is held by
# a process that outlives the test.
start_prefix_server() {
  (
    for fd in /proc/self/fd/*; do
      fd=${fd##*/}
      if [ "$fd" -gt 2 ]; then eval "exec $fd>&-"; fi
    done 2>/dev/null
    if wineserver -p"$persist"; then wine cmd /c exit; fi
  ) </dev/null >/dev/null 2>&1 || true
}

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
# The programs of one prefix share one server, started here, under the lock, before any of them runs. Else
# the first program's wine starts it (through Debian's wrapper, with no persistence, so a new one comes with
# nearly every program), and the server and the prefix's system processes inherit that program's output
# pipe: when the server dies, they live on and hold the pipe open, and the test never ends.
if [ "${PEOFFSET_DISPLAY:-}" != xvfb ]; then start_prefix_server; fi
flock -u 9
exec 9>&-

xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    # Every process of the display's prefix ends, and its server with them, before the display goes.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if [ "${PEOFFSET_DISPLAY:-}" = xvfb ]; then
  exec 8>"$prefix.display.lock"
  flock 8
  # shellcheck source=xvfb.sh
  . "$here/xvfb.sh"
  start_private_xvfb
  xvfb_pid=$XVFB_PID
  # Its server starts here, so that its desktop process sees this display.
  start_prefix_server
fi

status=0
wine "$@" || status=$?
exit "$status"
