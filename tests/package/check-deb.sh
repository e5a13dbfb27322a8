#!/usr/bin/env bash
# Makes the Debian package of a built tree with CPack, into a folder of its own, and checks it as dpkg and
# a user get it, without installing it: its file name and control fields (name, the project version, the
# architecture, a dependency on the C library), exactly the expected files, owned by root with the modes
# Debian wants, and md5sums listing each of them; the documents, the JSON Schema and the manual page as in
# the sources, the page and the changelog compressed without a name or time; the changelog's entry for
# this version; the copyright file in Debian's machine-readable form with the text of LICENSE; the
# program reporting the version.
#   check-deb.sh --cpack CPACK --config CPackConfig.cmake --name PACKAGE_VERSION_ARCH.deb --package NAME
#                --version VERSION --architecture ARCH --files "PATH..." --source DIR --scratch DIR
# --files lists every file of the package, without the leading ./; the folders are those that hold them.
set -euo pipefail
source "$(dirname "$0")/check-helpers.sh"

read_arguments "cpack config name package version architecture files source scratch" "$@"
require_arguments cpack config name package version architecture files source scratch

make_package DEB deb "$name"
deb=$made
mkdir -p "$scratch/root" "$scratch/control"

# The control fields dpkg and apt go by.
for expected in "Package=$package" "Version=$version" "Architecture=$architecture" "Priority=optional"; do
  field=${expected%%=*}
  value=$(dpkg-deb -f "$deb" "$field")
  if [ "$value" != "${expected#*=}" ]; then
    fail "the control field $field is '$value', not '${expected#*=}'"
  fi
done
for field in Maintainer Section Homepage Installed-Size; do
  if [ -z "$(dpkg-deb -f "$deb" "$field")" ]; then
    fail "the control field $field is missing"
  fi
done
depends=$(dpkg-deb -f "$deb" Depends)
if ! grep -qE '(^|, )libc6( |,|$)' <<<"$depends"; then
  fail "the package does not depend on the C library: Depends '$depends'"
fi
description=$(dpkg-deb -f "$deb" Description)
if [ "$(wc -l <<<"$description")" -lt 2 ]; then
  fail "the description has no long text after its summary: '$description'"
fi

# Every file and folder, as "mode owner path": folders and programs under usr/bin 0755, other files 0644,
# all owned by root.
expected=$(
  for file in $files; do
    folder=$file
    while [ "$folder" != "${folder%/*}" ]; do
      folder=${folder%/*}
      echo "drwxr-xr-x root/root ./$folder/"
    done
    case "$file" in
      usr/bin/*) echo "-rwxr-xr-x root/root ./$file" ;;
      *) echo "-rw-r--r-- root/root ./$file" ;;
    esac
  done | LC_ALL=C sort -u -k3
)
actual=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3)
if [ "$actual" != "$expected" ]; then
  fail "the package holds:"$'\n'"$actual"$'\n'"and not:"$'\n'"$expected"
fi

root=$scratch/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$scratch/control"
listed=$(awk '{ print $2 }' "$scratch/control/md5sums" | LC_ALL=C sort)
if [ "$listed" != "$(printf '%s\n' $files | LC_ALL=C sort)" ]; then
  fail "md5sums does not list exactly the files of the package:"$'\n'"$(cat "$scratch/control/md5sums")"
fi
if ! (cd "$root" && md5sum --check --strict --quiet "$scratch/control/md5sums" >&2); then
  fail "the sums in md5sums do not verify"
fi

docs=usr/share/doc/$package
for document in README.md README.zh-CN.md; do
  if ! cmp -s "$root/$docs/$document" "$source/$document"; then
    fail "$docs/$document is not the $document of the sources"
  fi
done
schema=usr/share/peoffset-cli/peoffset-cli.schema.json
if ! cmp -s "$root/$schema" "$source/cli/peoffset-cli.schema.json"; then
  fail "$schema is not the JSON Schema of the sources"
fi

# gzip -n: the header's flags (byte 3) name no file name (0x08) and its time (bytes 4 to 7) is zero.
compressed_as_debian_wants() {
  local header
  if [ ! -f "$1" ]; then
    fail "the package holds no ${1#"$root"/}"
    return
  fi
  header=$(od -An -tu1 -j3 -N5 "$1" | xargs)
  if [ "$(head -c 2 "$1" | od -An -tx1 | xargs)" != "1f 8b" ] || [ $(( ${header%% *} & 8 )) != 0 ] ||
    [ "${header#* }" != "0 0 0 0" ]; then
    fail "${1#"$root"/} is not compressed with gzip -n (flags and time: $header)"
  fi
}
page=usr/share/man/man1/peoffset-cli.1.gz
compressed_as_debian_wants "$root/$page"
if ! gzip -dc "$root/$page" 2>/dev/null | cmp -s - "$source/cli/peoffset-cli.1"; then
  fail "$page is not the manual page of the sources"
fi

compressed_as_debian_wants "$root/$docs/changelog.gz"
gzip -dc "$root/$docs/changelog.gz" >"$scratch/changelog" 2>/dev/null || true
for expected in "Source=$package" "Version=$version"; do
  field=${expected%%=*}
  value=$(dpkg-parsechangelog -l "$scratch/changelog" -S "$field" 2>&1 || true)
  if [ "$value" != "${expected#*=}" ]; then
    fail "the changelog's latest entry has $field '$value', not '${expected#*=}'"
  fi
done

# The copyright file: the format's address, then LICENSE's copyright line and its text, indented by one
# space, an empty line written as " ."
copyright=$root/$docs/copyright
format="Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
if [ "$(head -n 1 "$copyright")" != "$format" ]; then
  fail "$docs/copyright does not start with the Format line of Debian's machine-readable form"
fi
holders=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
if ! grep -qxF "Copyright: $holders" "$copyright"; then
  fail "$docs/copyright does not name the copyright holders of LICENSE, '$holders'"
fi
licence_lines=$(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2)
if grep -qvE '^ (\.|[^ ].*)$' <<<"$licence_lines"; then
  fail "$docs/copyright has a line in the licence text that is not ' TEXT' or ' .':"$'\n'"$licence_lines"
fi
licence_text=$(sed 's/^ //; s/^\.$//' <<<"$licence_lines")
if [ "$licence_text" != "$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE")" ]; then
  fail "$docs/copyright does not hold the text of LICENSE under 'License: Expat':"$'\n'"$(cat "$copyright")"
fi

said=$("$root/usr/bin/peoffset-cli" --version)
if ! grep -qE "(^|[^0-9.])${version//./\\.}([^0-9.]|$)" <<<"$said"; then
  fail "usr/bin/peoffset-cli --version says '$said', not the version $version"
fi

if [ "$status" = 0 ]; then
  echo "Debian package $name: $(wc -w <<<"$files") files, control fields and md5sums right, version $version"
  rm -rf "$scratch"
fi
exit "$status"
