#!/usr/bin/env bash
# scripts/check-layers.sh on a copy of the sources: the copy as it is passes, and each include planted
# against the layers fails the check with the planted file and line named, once per break.
#   tests/scripts/check-layers-test.sh ROOT
set -euo pipefail
root=$1
check=$root/scripts/check-layers.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/peoffset-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

copy=$work/copy
mkdir "$copy"
for folder in pe engine ui win cli res tests fuzz bench; do
  cp -r "$root/$folder" "$copy/"
done
if ! output=$(bash "$check" "$copy" 2>&1); then
  fail "the unchanged copy: $output"
fi

# The first source of a folder, as the plant's host.
first_source() {
  (cd "$copy" && find "$1" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort | head -n 1)
}

# Each plant: the folder whose first source gets the line, the line, and what the check says of it.
plants=(
  'pe|#include "engine/platform.h"|includes engine/platform.h: pe/ may include only pe/'
  'pe|#include <engine/platform.h>|includes engine/platform.h: pe/ may include only pe/'
  'engine|#include "ui/dialog_skin.h"|includes ui/dialog_skin.h: engine/ may include only engine/, pe/'
  'engine|#include "win/wide_path.h"|includes win/wide_path.h: engine/ may include only engine/, pe/'
  'win|#include "ui/windows_platform.h"|includes ui/windows_platform.h: win/ may include only win/'
  'win|#include "cli/values.h"|includes cli/values.h: win/ may include only win/'
  'cli|#include "engine/texts.h"|includes engine/texts.h: cli/ may include only cli/, pe/, win/'
  'cli|#include "ui/main_dialog.h"|includes ui/main_dialog.h: cli/ may include only cli/, pe/, win/'
  'ui|#include "cli/values.h"|includes cli/values.h: ui/ may include only ui/, engine/, pe/, win/, res/'
  'ui|#include "tests/support/pe_builder.h"|includes tests/support/pe_builder.h: ui/ may include only ui/, engine/, pe/, win/, res/'
  'pe|#include "byte_reader.h"|includes "byte_reader.h", which is not named from the repository root'
  'engine|#include "../ui/dialog_skin.h"|includes "../ui/dialog_skin.h", which is not named from the repository root'
  'engine|#include "pe/../ui/dialog_skin.h"|includes "pe/../ui/dialog_skin.h", which is not named from the repository root'
)
for plant in "${plants[@]}"; do
  IFS='|' read -r folder include expected <<<"$plant"
  host=$(first_source "$folder")
  cp "$copy/$host" "$work/saved"
  sed -i "1a $include" "$copy/$host"  # the plant is line 2
  if output=$(bash "$check" "$copy" 2>&1); then
    fail "$include in $host passed the check"
  elif ! grep -qxF "$host:2: $expected" <<<"$output"; then
    fail "$include in $host: expected '$host:2: $expected', the check said: $output"
  elif [ "$(grep -c ': includes ' <<<"$output")" -ne 1 ]; then
    fail "$include in $host: more than the one break named: $output"
  fi
  cp "$work/saved" "$copy/$host"
done

# A source in a folder that has no rule yet is named too, so that a new folder gets one.
mkdir "$copy/tools"
printf '// a tool\n#include "pe/pe_image.h"\n' >"$copy/tools/probe.cpp"
if output=$(bash "$check" "$copy" 2>&1) ||
  ! grep -qxF "tools/probe.cpp:2: a source outside the layered folders; give its folder a rule in scripts/check-layers.sh" <<<"$output"; then
  fail "a source in tools/: the check said: $output"
fi

if [ "$failures" -gt 0 ]; then
  echo "check-layers-test: $failures failure(s)" >&2
  exit 1
fi
echo "check-layers-test: ${#plants[@]} planted includes each named by file and line, the unchanged copy clean"
