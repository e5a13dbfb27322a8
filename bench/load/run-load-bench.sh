#!/usr/bin/env bash
# Builds the load benchmark in the windows preset (build/windows/) and runs it under Wine, printing its
# figures. The benchmark writes its files to a folder of its own under Wine's temporary folder (inside the
# Wine prefix, under ${TMPDIR:-/tmp}) and removes them; the largest-file search uses sparse files.
# Arguments go to load_bench: --search-largest runs the largest-file searches alone.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$repo/build/windows

cd "$repo"
if [ ! -f "$build/CMakeCache.txt" ]; then cmake --preset windows >/dev/null; fi
# Quiet when the build succeeds; its whole output when it fails.
if ! log=$(cmake --build --preset windows --target load_bench -j "$(nproc)" 2>&1); then
  echo "$log"
  exit 1
fi
echo "machine: $(nproc) processors, $(lscpu | sed -n 's/^Model name: *//p' | head -n 1)," \
  "$(free -m | awk '/^Mem:/ {print $2 " MiB memory, " $7 " MiB available"}')"
echo "disk free under ${TMPDIR:-/tmp}: $(df -m --output=avail "${TMPDIR:-/tmp}" | tail -n 1 | tr -d ' ') MiB"
"$repo/tests/wine/run-under-wine.sh" "$build/bench/load/load_bench.exe" "$@"
