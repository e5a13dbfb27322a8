#!/usr/bin/env bash
# Makes the Debian package of a built tree with CPack, into a folder of its own, and checks it as dpkg and
# a user get it, without installing it: its file name; every control field and its value (the name, the
# project version, the architecture, Depends as dpkg-shlibdeps finds it for the packaged program, Section,
# Priority, Homepage, Maintainer, the description of package-description.txt, and no other field);
# exactly the expected files, owned by root with the modes Debian wants, and md5sums listing each of them;
# the program stripped; the documents, the JSON Schema, the manual page and the shell completions as in
# the sources, the page and the changelog compressed without a name or time; each shell loading its
# completion from the package's folders, and zsh's and fish's own search paths holding them; the changelog's entry for this
# version; the copyright file in Debian's machine-readable form, naming the project and its address,
# with the text of LICENSE; the program reporting the version; lintian reporting no error or warning.
#   check-deb.sh --cpack CPACK --config CPackConfig.cmake --name PACKAGE_VERSION_ARCH.deb --package NAME
#                --version VERSION --architecture ARCH --maintainer "NAME <EMAIL>" --homepage URL
#                --upstream-name NAME --description FILE --files "PATH..." --source DIR
#                --lintian LINTIAN|none --scratch DIR
# --files lists every file of the package, without the leading ./; the folders are those that hold them.
# --description: the summary on its first line, the long text after it.
set -euo pipefail
source "$(dirname "$0")/check-helpers.sh"

options="cpack config name package version architecture maintainer homepage upstream-name description"
read_arguments "$options files source lintian scratch" "$@"
require_arguments cpack config name package version architecture maintainer homepage upstream_name \
  description files source lintian scratch

make_package DEB deb "$name"
deb=$made
mkdir -p "$scratch/root" "$scratch/control"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$scratch/control"
program=$root/usr/bin/peoffset-cli

# The control fields dpkg and apt go by, each with its value, and no other. Depends is what
# dpkg-shlibdeps finds for the program in the package (it wants a debian/control where it runs).
mkdir -p "$scratch/shlibdeps/debian"
touch "$scratch/shlibdeps/debian/control"
shlibdeps=$(cd "$scratch/shlibdeps" && dpkg-shlibdeps -O "$program" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
if [ -z "$shlibdeps" ]; then
  fail "dpkg-shlibdeps finds no dependencies for usr/bin/peoffset-cli"
fi
# Debian's form of a description: the summary, then the long text, each line indented by one space.
description_text=$(head -n 1 "$description" && tail -n +2 "$description" | sed 's/^$/./; s/^/ /')
for expected in "Package=$package" "Version=$version" "Architecture=$architecture" "Maintainer=$maintainer" \
  "Depends=$shlibdeps" "Section=devel" "Priority=optional" "Homepage=$homepage" \
  "Description=$description_text"; do
  field=${expected%%=*}
  value=$(dpkg-deb -f "$deb" "$field")
  if [ "$value" != "${expected#*=}" ]; then
    fail "the control field $field is:"$'\n'"$value"$'\n'"not:"$'\n'"${expected#*=}"
  fi
done
if ! grep -qxE '[^<>]*[^<> ] <[^<>@ ]+@[^<>@ ]+\.[^<>@ ]+>' <<<"$maintainer"; then
  fail "the maintainer '$maintainer' is not NAME <EMAIL>"
fi
if ! grep -qxE '[1-9][0-9]*' <<<"$(dpkg-deb -f "$deb" Installed-Size)"; then
  fail "the control field Installed-Size is not a size in KiB: '$(dpkg-deb -f "$deb" Installed-Size)'"
fi
fields=$(grep -oE '^[A-Za-z-]+:' "$scratch/control/control" | tr -d : | LC_ALL=C sort | xargs)
all_fields="Architecture Depends Description Homepage Installed-Size Maintainer Package Priority Section Version"
if [ "$fields" != "$all_fields" ]; then
  fail "the control file has the fields $fields"
fi

check_stripped "$program" usr/bin/peoffset-cli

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

# The completions as in the sources, each shell loading its own from the package's folders (the program
# on PATH, the package's usr/share first in XDG_DATA_DIRS), and zsh and fish looking in those folders.
share=$root/usr/share
for completion in bash-completion/completions/peoffset-cli:peoffset-cli.bash \
  zsh/vendor-completions/_peoffset-cli:_peoffset-cli \
  fish/vendor_completions.d/peoffset-cli.fish:peoffset-cli.fish; do
  if ! cmp -s "$share/${completion%%:*}" "$source/cli/completions/${completion#*:}"; then
    fail "usr/share/${completion%%:*} is not cli/completions/${completion#*:} of the sources"
  fi
done
check_completions_load "from the package" PATH="$root/usr/bin:$PATH" XDG_DATA_DIRS="$share:/usr/share" \
  ZSH_FOLDER="$share/zsh/vendor-completions"
if command -v zsh >/dev/null && ! zsh -fc 'print -l $fpath' | grep -qx /usr/share/zsh/vendor-completions; then
  fail "zsh does not look in /usr/share/zsh/vendor-completions: fpath is $(zsh -fc 'print $fpath')"
fi
if command -v fish >/dev/null &&
  ! HOME=$scratch fish -c 'contains /usr/share/fish/vendor_completions.d $fish_complete_path'; then
  fail "fish does not look in /usr/share/fish/vendor_completions.d"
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
for expected in "Upstream-Name=$upstream_name" "Source=$homepage"; do
  if ! grep -qxF "${expected%%=*}: ${expected#*=}" "$copyright"; then
    fail "$docs/copyright does not say '${expected%%=*}: ${expected#*=}':"$'\n'"$(cat "$copyright")"
  fi
done
if ! grep -qxE 'Source: https?://[^ ]+' "$copyright"; then
  fail "$docs/copyright names no address of the project in its Source field"
fi
if ! grep -qx 'Files: \*' "$copyright"; then
  fail "$docs/copyright has no paragraph 'Files: *'"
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

said=$("$program" --version)
if ! grep -qE "(^|[^0-9.])${version//./\\.}([^0-9.]|\$)" <<<"$said"; then
  fail "usr/bin/peoffset-cli --version says '$said', not the version $version"
fi

# lintian, Debian's own checks: no error and no warning (its information tags are shown, not failed).
linted="lintian not installed"
if [ "$lintian" != none ]; then
  if ! report=$("$lintian" --display-info --fail-on error,warning "$deb" 2>&1) ||
    grep -qE '^[EW]: ' <<<"$report"; then
    fail "lintian reports:"$'\n'"$report"
  fi
  linted="lintian: no error or warning, $(grep -cE '^[IP]: ' <<<"$report" || true) information tags"
fi

if [ "$status" = 0 ]; then
  echo "Debian package $name: $(wc -w <<<"$files") files, control fields, md5sums and copyright right," \
    "stripped, completions load in$loaded_in, version $version; $linted"
  rm -rf "$scratch"
fi
exit "$status"
