#!/usr/bin/env bash
# Builds the benchmarks of the PE reader's section walks and the engine's conversion steps in the bench preset
# (Release, without sanitizers, build/bench/) and runs them.
# Arguments go to the benchmark, e.g. --benchmark_filter=RawOffsetToRva or --benchmark_repetitions=5.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
build/bench/bench/engine_bench "$@"
