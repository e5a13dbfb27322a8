#!/usr/bin/env bash
# Checks that includes run one way between the folders: the window ui/ over engine/ over pe/, the
# companion cli/ over pe/, win/ beside them (ui/ and cli/ may include it, it includes neither), nothing
# above ui/ or cli/ but their own files, and tests/, fuzz/, bench/ and res/ free to include what they test.
# Every include names its file from the repository root, so its first folder is the layer it reaches; an
# include that names its file relative to its own folder would hide that, and is a break too. Each break
# is named as FILE:LINE, and the check fails.
#   scripts/check-layers.sh [ROOT]     (default: this repository; the C, C++ and resource sources under it)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# The folders each folder's files may include; "any" for the folders that include what they test.
declare -A allowed=(
  [pe]="pe"
  [engine]="engine pe"
  [ui]="ui engine pe win res"
  [cli]="cli pe win"
  [win]="win"
  [res]="any"
  [tests]="any"
  [fuzz]="any"
  [bench]="any"
)

# Every source outside the build trees and hidden folders, as FILE:LINE:FORM:NAME for each include, FORM
# being " or <.
mapfile -t includes < <(
  find . \( -path './build*' -o -path '*/.*' \) -prune -o -type f \
    \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.rc' \) -printf '%P\0' |
    LC_ALL=C sort -z |
    xargs -0 -r awk '
      match($0, /^[ \t]*#[ \t]*include[ \t]*["<][^">]+[">]/) {
        text = substr($0, RSTART, RLENGTH)
        sub(/^[^"<]*/, "", text)
        print FILENAME ":" FNR ":" substr(text, 1, 1) ":" substr(text, 2, length(text) - 2)
      }'
)

breaks=0
report() {
  echo "$1:$2: $3" >&2
  breaks=$((breaks + 1))
}

for entry in "${includes[@]}"; do
  IFS=: read -r file line form name <<<"$entry"
  from=${file%%/*}
  if [ "$from" = "$file" ] || [ -z "${allowed[$from]+set}" ]; then
    report "$file" "$line" "a source outside the layered folders; give its folder a rule in scripts/check-layers.sh"
    continue
  fi
  to=${name%%/*}
  if [ "$to" = "$name" ] || [ -z "${allowed[$to]+set}" ] || [[ "$name" == *..* ]]; then
    # A system or library header (<windows.h>, <gtest/gtest.h>) is no layer; a quoted name that is
    # not from the root is a break.
    if [ "$form" = '"' ]; then
      report "$file" "$line" "includes \"$name\", which is not named from the repository root"
    fi
    continue
  fi
  if [ "${allowed[$from]}" != any ] && [[ " ${allowed[$from]} " != *" $to "* ]]; then
    report "$file" "$line" "includes $name: $from/ may include only ${allowed[$from]// /\/, }/"
  fi
done

if [ "$breaks" -gt 0 ]; then
  echo "check-layers.sh: $breaks include(s) against the layers" >&2
  exit 1
fi
echo "check-layers.sh: the ${#includes[@]} includes of the sources run one way"
