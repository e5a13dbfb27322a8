#!/usr/bin/env bash
# Checks that every tracked C and C++ source is formatted as the repository's .clang-format says:
# clang-format --dry-run -Werror names each place that differs and the check fails. Nothing is changed;
# `clang-format -i FILE...` formats files in place.
#   scripts/check-format.sh [FILE...]     (default: every tracked .c, .cpp and .h file)
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's clang-format package (clang-format-14 on Debian 12); scripts/install-deps.sh installs it.
format=$(command -v clang-format || command -v clang-format-14 || true)
if [ -z "$format" ]; then
  echo "check-format.sh: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
fi
if "$format" --dry-run -Werror --style=file "${files[@]}"; then
  echo "check-format.sh: ${#files[@]} files formatted as .clang-format says ($("$format" --version))"
else
  echo "check-format.sh: the places above differ from .clang-format; clang-format -i FILE formats a file" >&2
  exit 1
fi
