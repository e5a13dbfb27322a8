#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the native tests (with ASan and UBSan) and the
# Windows build's tests under Wine, then checks the formatting of the C and C++ sources and the direction of
# their includes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
for preset in native windows; do
  echo "== $preset: configure, build, test"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== format: clang-format --dry-run -Werror over the tracked C and C++ sources"
bash scripts/check-format.sh

echo "== layers: the includes between the folders run one way"
bash scripts/check-layers.sh
