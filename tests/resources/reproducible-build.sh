#!/usr/bin/env bash
# Builds the program and its release package twice from the same sources, each time in a fresh build
# folder of its own and in another time zone, with SOURCE_DATE_EPOCH set, and checks that the two
# PeOffset.exe files and the two packages are byte for byte the same, that the version block's
# SpecialBuild is the UTC date of SOURCE_DATE_EPOCH and that every entry of the package bears that time.
#   reproducible-build.sh --cmake CMAKE --source DIR [--toolchain FILE] --build-type TYPE --generator NAME
#                         --program RELATIVE/PATH.exe --scratch DIR
# Without --toolchain the builds are native (on Windows itself, MSYS2).
set -euo pipefail

cmake=cmake source="" toolchain="" build_type=MinSizeRel generator="" program="" scratch=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cmake) cmake=$2 ;;
    --source) source=$2 ;;
    --toolchain) toolchain=$2 ;;
    --build-type) build_type=$2 ;;
    --generator) generator=$2 ;;
    --program) program=$2 ;;
    --scratch) scratch=$2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift 2
done
for required in source generator program scratch; do
  if [ -z "${!required}" ]; then
    echo "missing --$required" >&2
    exit 2
  fi
done

# 2023-11-14 22:13:20 UTC, already 2023-11-15 in China: a build that used local time would say 20231115.
export SOURCE_DATE_EPOCH=1700000000
expected_date=20231114
expected_stamp=20231114.221320
# Nothing from a calling make may reach the builds.
unset MAKEFLAGS MFLAGS MAKELEVEL

rm -rf "$scratch"
mkdir -p "$scratch"

build() {
  local dir=$1
  local configure=("$cmake" -S "$source" -B "$dir" -G "$generator" -DCMAKE_BUILD_TYPE="$build_type")
  if [ -n "$toolchain" ]; then
    configure+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
  fi
  if ! "${configure[@]}" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log" >&2
    echo "configuring $dir failed" >&2
    exit 1
  fi
  if ! "$cmake" --build "$dir" --target package -j8 >"$dir.build.log" 2>&1; then
    cat "$dir.build.log" >&2
    echo "building $dir failed" >&2
    exit 1
  fi
}

# Two different folder names, so that a build folder's path that leaks into the file shows too; two time
# zones, so that local time shows too.
TZ=CST-8 build "$scratch/first"
TZ=UTC0 build "$scratch/second"
first=$scratch/first/$program
second=$scratch/second/$program

# The PE header's TimeDateStamp: e_lfanew at 0x3C, then the signature, machine and section count.
time_date_stamp() {
  local pe_offset
  pe_offset=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
  od -An -tu4 -j $((pe_offset + 8)) -N 4 "$1" | tr -d ' '
}

status=0
if cmp -s "$first" "$second"; then
  echo "identical: $(stat -c %s "$first") bytes"
else
  echo "the two builds differ (offset, octal byte in the first, in the second):" >&2
  cmp -l "$first" "$second" | head -20 >&2 || true
  status=1
fi

stamp=$(time_date_stamp "$first")
echo "PE TimeDateStamp: $stamp"
if [ "$stamp" != "$SOURCE_DATE_EPOCH" ] && [ "$stamp" != 0 ]; then
  echo "the PE TimeDateStamp is neither SOURCE_DATE_EPOCH nor 0: the link put the current time in" >&2
  status=1
fi

# The version block's strings are UTF-16; the value follows its key.
special_build=$(strings -el "$first" | awk 'found { print; exit } $0 == "SpecialBuild" { found = 1 }')
echo "SpecialBuild: $special_build"
if [ "$special_build" != "$expected_date" ]; then
  echo "SpecialBuild is '$special_build', not the date of SOURCE_DATE_EPOCH, $expected_date" >&2
  status=1
fi

# The one zip that the package target makes in each build folder (its name and contents are the package
# test's to check).
package=$(cd "$scratch/first" && ls -- *.zip)
if cmp -s "$scratch/first/$package" "$scratch/second/$package"; then
  echo "identical packages $package: $(stat -c %s "$scratch/first/$package") bytes"
else
  echo "the two packages $package differ (offset, octal byte in the first, in the second):" >&2
  cmp -l "$scratch/first/$package" "$scratch/second/$package" | head -20 >&2 || true
  status=1
fi

# zipinfo's listing in UTC: permissions, version, system, size, kind, method, date.time, name.
late=$(TZ=UTC0 zipinfo -T "$scratch/first/$package" | awk -v stamp="$expected_stamp" '$1 ~ /^-/ && $7 != stamp')
if [ -n "$late" ]; then
  echo "package entries not stamped with SOURCE_DATE_EPOCH ($expected_stamp UTC):" >&2
  echo "$late" >&2
  status=1
fi

if [ "$status" = 0 ]; then
  rm -rf "$scratch"
fi
exit "$status"
