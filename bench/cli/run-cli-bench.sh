#!/usr/bin/env bash
# Compares peoffset-cli with pefile, LIEF and pev's ofs2rva on the same files and the same offsets, and
# prints a table with the ratios. Installs python3-pefile, liblief-dev and pev when missing, builds the
# Release peoffset-cli (preset linux-release, build/linux-release/) and lief_o2a (build/bench-cli/), and
# makes its files in a temporary folder (the 2 GiB one sparse).
#   bench/cli/run-cli-bench.sh [--quick]     --quick: ofs2rva for 1 and 1,000 values only
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for p in python3-pefile liblief-dev pev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then missing+=("$p"); fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "run-cli-bench: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

jobs=${PEOFFSET_BENCH_JOBS:-6}
(cd "$root" && cmake --preset linux-release >/dev/null && cmake --build --preset linux-release \
  --target peoffset-cli -j "$jobs" >/dev/null)
mkdir -p "$root/build/bench-cli"
lief=$root/build/bench-cli/lief_o2a
g++ -O2 -std=c++17 -Wall -Wextra "$here/lief_o2a.cpp" -o "$lief" -lLIEF

work=$(mktemp -d "${TMPDIR:-/tmp}/peoffset-cli-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Debian's python3, which python3-pefile installs into.
/usr/bin/python3 "$here/cli_bench.py" "$root/build/linux-release/cli/peoffset-cli" "$lief" "$work" "$@"
