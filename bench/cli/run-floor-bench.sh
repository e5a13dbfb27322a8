#!/usr/bin/env bash
# Holds peoffset-cli against its floor, floor_o2a (bench/floor/floor_o2a.c), in one run on the same input,
# and prints the figures and ratios (bench/cli/floor_bench.py says which). Builds the Release peoffset-cli
# (preset linux-release, build/linux-release/) and floor_o2a with the system's cc at the Release build's
# level (-O3, build/bench-floor/); its inputs (about 600 MB for ten million values) go into a temporary
# folder. Callable from anywhere.
#   bench/cli/run-floor-bench.sh [--quick] [--runs N] [--values N] [--old-cli PATH]
#     --quick       a million values instead of ten million
#     --old-cli     an older build of peoffset-cli, timed beside the new one (or OLD_CLI=PATH)
#   OLD_REV=REV bench/cli/run-floor-bench.sh    builds the old companion from commit REV (git archive, in
#                                               build/bench-floor/old-REV/) and times it beside the new
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
jobs=${PEOFFSET_BENCH_JOBS:-6}

(cd "$root" && cmake --preset linux-release >/dev/null && cmake --build --preset linux-release \
  --target peoffset-cli -j "$jobs" >/dev/null)
out=$root/build/bench-floor
mkdir -p "$out"
cc -O3 -DNDEBUG -std=c11 -Wall -Wextra -Wpedantic "$root/bench/floor/floor_o2a.c" -o "$out/floor_o2a"

old=()
if [ -n "${OLD_REV:-}" ]; then
  rev=$(git -C "$root" rev-parse --short "$OLD_REV")
  src=$out/old-$rev
  if [ ! -x "$src/build/cli/peoffset-cli" ]; then
    rm -rf "$src" && mkdir -p "$src"
    git -C "$root" archive "$rev" | tar -x -C "$src"
    cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$src/build" --target peoffset-cli -j "$jobs" >/dev/null
  fi
  old=(--old-cli "$src/build/cli/peoffset-cli")
  echo "old build: peoffset-cli of $rev ($src/build/cli/peoffset-cli)"
fi

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load average" \
  "$(cut -d' ' -f1-3 /proc/loadavg); $(cc --version | head -1)"
echo "companion: $root/build/linux-release/cli/peoffset-cli ($(git -C "$root" describe --always --dirty))"
echo

work=$(mktemp -d "${TMPDIR:-/tmp}/peoffset-floor-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/floor_bench.py" --cli "$root/build/linux-release/cli/peoffset-cli" --floor "$out/floor_o2a" \
  --work "$work" "${old[@]}" "$@"
