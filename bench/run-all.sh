#!/usr/bin/env bash
# Runs every benchmark and prints their figures: the PE reader's section walks and the engine's conversion
# steps (the bench preset, bench/run-engine-bench.sh), the load benchmark and the largest-file probe
# (Windows build under Wine, bench/load/run-load-bench.sh), the companion's benchmark against other tools
# (bench/cli/run-cli-bench.sh: about 17 minutes, 15 of them one ofs2rva process per value), the
# companion against its floor (bench/cli/run-floor-bench.sh, about 5 minutes) and --files over a thousand
# files (bench/cli/run-files-bench.sh, about a minute). About 26 minutes in all, about 8 with --quick
# (bench/README.md says where the time goes). Callable from anywhere.
#   bench/run-all.sh [--quick]     --quick: the companion's benchmark runs ofs2rva for 1 and 1,000 values
#                                  only, and the floor's a million values instead of ten million
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
quick=()
case ${1:-} in
  "") ;;
  --quick) quick=(--quick) ;;
  *) echo "run-all: unknown argument $1" >&2; exit 2 ;;
esac

echo "== section walks and conversion steps (bench/run-engine-bench.sh) =="
"$bench/run-engine-bench.sh"
echo
echo "== load benchmark (bench/load/run-load-bench.sh) =="
"$bench/load/run-load-bench.sh"
echo
echo "== the largest file that loads (bench/load/run-load-bench.sh --largest-file) =="
"$bench/load/run-load-bench.sh" --largest-file
echo
echo "== the companion against other tools (bench/cli/run-cli-bench.sh ${quick[*]}) =="
"$bench/cli/run-cli-bench.sh" "${quick[@]}"
echo
echo "== the companion against its floor (bench/cli/run-floor-bench.sh ${quick[*]}) =="
"$bench/cli/run-floor-bench.sh" "${quick[@]}"
echo
echo "== --files over a thousand files against one (bench/cli/run-files-bench.sh) =="
"$bench/cli/run-files-bench.sh"
