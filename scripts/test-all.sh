#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the native tests (with ASan and UBSan), the
# linux-release build's packages (the zip and the .deb that ship, with lintian), the shell completions and
# the manual page, and the Windows build's tests under Wine; then checks the formatting of the C and C++
# sources and the direction of their includes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
for preset in native linux-release windows; do
  echo "== $preset: configure, build, test"
  # The release build has no tests of its own; the checks of the packages it ships are asked for.
  if [ "$preset" = linux-release ]; then extra=(-DPEOFFSET_PACKAGE_TESTS=ON); else extra=(); fi
  cmake --preset "$preset" "${extra[@]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== format: clang-format --dry-run -Werror over the tracked C and C++ sources"
bash scripts/check-format.sh

echo "== layers: the includes between the folders run one way"
bash scripts/check-layers.sh
