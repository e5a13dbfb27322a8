#!/usr/bin/env bash
# Makes the release zip of a built tree with CPack, into a folder of its own, and checks it as a user
# gets it: its file name carries the project version, it holds exactly the expected files in name order,
# its SHA256SUMS lists every other file and verifies, and the programs in it report that same version
# (the version block of PeOffset.exe, `peoffset-cli --version`). A Linux package's companion is stripped,
# and installed under ~/.local its program, manual page and shell completions are found.
#   check-package.sh --cpack CPACK --config CPackConfig.cmake --name PeOffset-VERSION-SYSTEM.zip
#                    --version VERSION --files "NAME..." --cli NAME --scratch DIR [--runner PROGRAM]
# --files lists every file but SHA256SUMS and the companion, --cli; the runner starts a program of the
# package (the Wine runner for the cross build's Windows programs).
set -euo pipefail
source "$(dirname "$0")/check-helpers.sh"

runner=""
read_arguments "cpack config name version files cli scratch runner" "$@"
require_arguments cpack config name version files cli scratch

make_package ZIP zip "$name"
package=$made
mkdir -p "$scratch/unpacked"

# Every file of the package, in the order the zip holds them.
expected=$(printf '%s\n' $files $cli SHA256SUMS | LC_ALL=C sort)
actual=$(unzip -Z1 "$package" | grep -v '/$')
if [ "$actual" != "$expected" ]; then
  fail "the package holds (in this order):"$'\n'"$actual"$'\n'"and not, in name order:"$'\n'"$expected"
fi

unpacked=$scratch/unpacked
unzip -q "$package" -d "$unpacked"
listed=$(awk '{ print $2 }' "$unpacked/SHA256SUMS" | LC_ALL=C sort)
if [ "$listed" != "$(printf '%s\n' $files $cli | LC_ALL=C sort)" ]; then
  fail "SHA256SUMS does not list exactly the other files of the package:"$'\n'"$(cat "$unpacked/SHA256SUMS")"
fi
if ! (cd "$unpacked" && sha256sum --check --strict SHA256SUMS >/dev/null); then
  (cd "$unpacked" && sha256sum --check SHA256SUMS >&2) || true
  fail "the checksums in SHA256SUMS do not verify"
fi

# The version block of PeOffset.exe: the strings "1, 0, 0, 1" and the fixed numbers after the signature
# 0xFEEF04BD (file version, then product version, each as high and low 32-bit halves).
program=$(printf '%s\n' $files | grep -E '(^|/)PeOffset\.exe$' || true)
if [ -n "$program" ]; then
  IFS=. read -r major minor patch tweak <<<"$version"
  text="$major, $minor, $patch, ${tweak:-0}"
  for key in FileVersion ProductVersion; do
    value=$(strings -el "$unpacked/$program" | awk -v key="$key" 'found { print; exit } $0 == key { found = 1 }')
    if [ "$value" != "$text" ]; then
      fail "the version block's $key is '$value', not '$text'"
    fi
  done
  signature=$(LC_ALL=C grep -obUaP '\xBD\x04\xEF\xFE' "$unpacked/$program" | head -n 1 | cut -d: -f1)
  numbers=$(od -An -tu2 -j $((signature + 8)) -N 16 "$unpacked/$program" | xargs)
  if [ "$numbers" != "$minor $major ${tweak:-0} $patch $minor $major ${tweak:-0} $patch" ]; then
    fail "the version block's fixed numbers (16-bit halves, low first) are '$numbers', not those of $version"
  fi
fi

said=$(cd "$unpacked" && ${runner:+"$runner"} "./$cli" --version | tr -d '\r')
if ! grep -qE "(^|[^0-9.])${version//./\\.}([^0-9.]|$)" <<<"$said"; then
  fail "$cli --version says '$said', not the version $version"
fi

# A Linux package: the companion stripped; the files laid out as `cmake --install --prefix ~/.local`
# lays them out, found where the README says: the program through ~/.local/bin on PATH, its manual page
# by man, and each completion where its shell looks under the home folder (bash-completion and fish by
# themselves, zsh once the folder is on fpath).
linux=""
if [ "$(head -c 4 "$unpacked/$cli" | od -An -c | xargs)" = "177 E L F" ]; then
  check_stripped "$unpacked/$cli" "$cli"
  home=$scratch/home
  mkdir -p "$home"
  cp -a "$unpacked" "$home/.local"
  found=$(HOME=$home PATH="$home/.local/bin:$PATH" bash -c 'command -v peoffset-cli')
  if [ "$found" != "$home/.local/bin/peoffset-cli" ]; then
    fail "with ~/.local/bin on PATH, peoffset-cli is '$found'"
  fi
  if ! env -u MANPATH HOME="$home" PATH="$home/.local/bin:$PATH" man -w peoffset-cli 2>/dev/null |
    grep -qxF "$home/.local/share/man/man1/peoffset-cli.1"; then
    fail "with ~/.local/bin on PATH, man does not find ~/.local/share/man/man1/peoffset-cli.1"
  fi
  check_completions_load "under ~/.local" HOME="$home" PATH="$home/.local/bin:$PATH" \
    ZSH_FOLDER="$home/.local/share/zsh/vendor-completions"
  linux="; stripped; under ~/.local the program, its manual page and its completions in$loaded_in are found"
fi

if [ "$status" = 0 ]; then
  echo "package $name: $(printf '%s\n' $files $cli | wc -l) files and SHA256SUMS, checksums verify," \
    "version $version$linux"
  rm -rf "$scratch"
fi
exit "$status"
