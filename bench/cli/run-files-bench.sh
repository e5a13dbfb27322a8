#!/usr/bin/env bash
# Holds peoffset-cli --files over a thousand files against the same hits over one file, and prints the
# figures and the ratio beside its aim (bench/cli/files_bench.py says which). Builds the Release
# peoffset-cli (preset linux-release, build/linux-release/); its files (a thousand copies of Wine's
# notepad.exe, about 150 MB) and inputs (about 200 MB) go into a temporary folder. Callable from anywhere.
#   bench/cli/run-files-bench.sh [--runs N] [--files N] [--hits N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
jobs=${PEOFFSET_BENCH_JOBS:-6}
image=/usr/lib/i386-linux-gnu/wine/i386-windows/notepad.exe

(cd "$root" && cmake --preset linux-release >/dev/null && cmake --build --preset linux-release \
  --target peoffset-cli -j "$jobs" >/dev/null)

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load average" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "companion: $root/build/linux-release/cli/peoffset-cli ($(git -C "$root" describe --always --dirty))"
echo

work=$(mktemp -d "${TMPDIR:-/tmp}/peoffset-files-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/files_bench.py" --cli "$root/build/linux-release/cli/peoffset-cli" --image "$image" \
  --work "$work" "$@"
