#!/usr/bin/env bash
# Compares peoffset-cli with pefile and pev's ofs2rva on the same files and the same offsets, and prints
# a table with the ratios. Installs python3-pefile and pev when missing, builds peoffset-cli natively in
# Release (build/bench-cli/), and makes its files in a temporary folder (the 2 GiB one sparse).
#   bench/cli/run-cli-bench.sh [--quick]     --quick: ofs2rva for 1 and 1,000 values only
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for p in python3-pefile pev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then missing+=("$p"); fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "run-cli-bench: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build=$root/build/bench-cli
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target peoffset-cli -j "${PEOFFSET_BENCH_JOBS:-6}" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/peoffset-cli-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Debian's python3, which python3-pefile installs into.
exec /usr/bin/python3 "$here/cli_bench.py" "$build/cli/peoffset-cli" "$work" "$@"
