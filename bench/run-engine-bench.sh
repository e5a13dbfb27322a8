#!/usr/bin/env bash
# Builds the engine benchmarks in a Release build without sanitizers (build/bench/) and runs them.
# Arguments go to the benchmark, e.g. --benchmark_filter=RawOffsetToRva or --benchmark_repetitions=5.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build/bench

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPEOFFSET_SANITIZE=OFF -DPEOFFSET_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target engine_bench -j "$(nproc)"
"$build/bench/engine_bench" "$@"
