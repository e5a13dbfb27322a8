#!/usr/bin/env bash
# Runs every benchmark and prints their figures: the engine benchmarks (native Release build,
# bench/run-engine-bench.sh), then the load benchmark and the largest-file probe (Windows build under Wine,
# bench/load/run-load-bench.sh). Callable from anywhere; arguments are not passed on.
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)

echo "== engine benchmarks (bench/run-engine-bench.sh) =="
"$bench/run-engine-bench.sh"
echo
echo "== load benchmark (bench/load/run-load-bench.sh) =="
"$bench/load/run-load-bench.sh"
echo
echo "== the largest file that loads (bench/load/run-load-bench.sh --largest-file) =="
"$bench/load/run-load-bench.sh" --largest-file
