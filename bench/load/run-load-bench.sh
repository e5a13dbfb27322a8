#!/usr/bin/env bash
# Builds the load benchmark (or, with --largest-file, the largest-file probe) in the windows preset
# (build/windows/) and runs it under Wine, printing its figures. It writes its files to a folder of its
# own under Wine's temporary folder (inside the Wine prefix, under ${TMPDIR:-/tmp}) and removes them.
#   bench/load/run-load-bench.sh [--largest-file]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$repo/build/windows
program=load_bench
case ${1:-} in
  "") ;;
  --largest-file) program=largest_file ;;
  *) echo "run-load-bench: unknown argument $1" >&2; exit 2 ;;
esac

cd "$repo"
if [ ! -f "$build/CMakeCache.txt" ]; then cmake --preset windows >/dev/null; fi
# Quiet when the build succeeds; its whole output when it fails.
if ! log=$(cmake --build --preset windows --target "$program" -j "$(nproc)" 2>&1); then
  echo "$log"
  exit 1
fi
echo "machine: $(nproc) processors, $(lscpu | sed -n 's/^Model name: *//p' | head -n 1)," \
  "$(free -m | awk '/^Mem:/ {print $2 " MiB memory, " $7 " MiB available"}'), $(wine --version)"
"$repo/scripts/wine/run-under-wine.sh" "$build/bench/load/$program.exe"
