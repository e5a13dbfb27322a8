#!/usr/bin/env bash
# Checks the companion's shell completions by what they offer. The bash completion is loaded in a real
# bash, as bash-completion loads it, and its function is called as `complete` calls it (COMP_WORDS,
# COMP_CWORD, COMP_LINE, COMP_POINT); the fish completion answers `complete -C LINE` in a real fish. Both
# go through one table of lines typed and what each is offered: files and folders for FILE (after the
# command, after options, after --), the directions after FILE, the options after '-' (those that --help
# lists, less those given and those that do not fit), nothing for values and for --base's address. The
# zsh completion is checked for its syntax (zsh -n) and for naming every option and direction in its
# code.
#   check-completions.sh --bash-completion FILE --zsh-completion FILE --fish-completion FILE --cli PROGRAM
#                        --zsh SHELL|none --fish SHELL|none --scratch DIR
set -euo pipefail
source "$(dirname "$0")/check-helpers.sh"

read_arguments "bash-completion zsh-completion fish-completion cli zsh fish scratch" "$@"
require_arguments bash-completion zsh-completion fish-completion cli zsh fish scratch
# The shells run in the folder of files below.
bash_completion=$(realpath "$bash_completion")
fish_completion=$(realpath "$fish_completion")
cli=$(realpath "$cli")

# The folder FILE is completed in: a name with a space, one that starts with '-', a folder.
rm -rf "$scratch"
mkdir -p "$scratch/sub"
touch "$scratch/notepad.exe" "$scratch/two words.dll" "$scratch/-odd.exe" "$scratch/sub/inner.dll"
files=$(printf '%s\n' -odd.exe notepad.exe sub 'two words.dll')

options=$( (help_options "$cli" && echo -h) | LC_ALL=C sort)
directions=$(help_directions "$cli" | LC_ALL=C sort)
if [ -z "$options" ] || [ -z "$directions" ]; then
  fail "found no options or no directions in --help:"$'\n'"$("$cli" --help)"
fi
without() {
  grep -vxF -f <(printf '%s\n' "$@") <<<"$options" || true
}

# The line typed, up to the cursor, and what is offered there, one a line, folders without their '/'.
cases=(
  'peoffset-cli ' "$files"
  'peoffset-cli t' 'two words.dll'
  'peoffset-cli sub/' 'sub/inner.dll'
  'peoffset-cli --json ' "$files"
  'peoffset-cli -' "$options"
  'peoffset-cli --json -' "$(without --json)"
  'peoffset-cli --help -' ''
  'peoffset-cli notepad.exe ' "$directions"
  'peoffset-cli notepad.exe s' 'sections'
  'peoffset-cli --json notepad.exe --decimal ' "$directions"
  'peoffset-cli --base 0x10000000 notepad.exe ' "$directions"
  'peoffset-cli --base=0x10000000 notepad.exe ' "$directions"
  'peoffset-cli --base ' ''
  'peoffset-cli --base=' ''
  'peoffset-cli notepad.exe o2a ' ''
  'peoffset-cli notepad.exe o2a 1a2b -' "$options"
  'peoffset-cli notepad.exe sections -' "$(without --lines --decimal --files --structure --exports --mapped)"
  'peoffset-cli --files ' "$(grep -vx sections <<<"$directions")"
  'peoffset-cli --files o2a ' ''
  'peoffset-cli --files -' "$(without --files --lines)"
  'peoffset-cli --lines -' "$(without --files --lines)"
  'peoffset-cli -- ' "$files"
  'peoffset-cli -- -' '-odd.exe'
  'peoffset-cli -- notepad.exe ' "$directions"
  'peoffset-cli notepad.exe o2a -- -' ''
)

# What bash offers after LINE: the words as bash splits them (at blanks, and at '=', which is one of
# COMP_WORDBREAKS), the last the one being completed (empty after a blank).
bash_offers() {
  local line=$1 words=()
  read -ra words <<<"${1//=/ = }"
  if [ "${line% }" != "$line" ]; then words+=(""); fi
  (cd "$scratch" && bash --norc --noprofile -c '
    source "$1"
    shift
    # "complete -F FUNCTION peoffset-cli": the function that bash calls for the command.
    registered=$(complete -p peoffset-cli) || exit 1
    [[ $registered =~ -F\ ([^ ]+) ]] || exit 1
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE=$*
    COMP_POINT=${#COMP_LINE}
    "${BASH_REMATCH[1]}" peoffset-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    if ((${#COMPREPLY[@]})); then printf "%s\n" "${COMPREPLY[@]}"; fi
  ' completion "$bash_completion" "${words[@]}") | LC_ALL=C sort
}

# What fish offers after LINE: the first field of each line of `complete -C`, a folder's '/' dropped.
fish_offers() {
  (cd "$scratch" && "$fish" --no-config -c 'source $argv[1]; complete -C $argv[2]' "$fish_completion" "$1") |
    cut -f1 | sed 's|/$||' | LC_ALL=C sort
}

check_shell() {
  local shell=$1 i offered
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    if ! offered=$("${shell}_offers" "${cases[i]}"); then
      fail "$shell: the completion failed after '${cases[i]}'"
    elif [ "$offered" != "${cases[i + 1]}" ]; then
      fail "$shell offers after '${cases[i]}':"$'\n'"$offered"$'\n'"and not:"$'\n'"${cases[i + 1]}"
    fi
  done
}

checked="bash"
check_shell bash
if [ "$fish" != none ]; then
  check_shell fish
  checked+=", fish"
fi
if [ "$zsh" != none ]; then
  if ! errors=$("$zsh" -n "$zsh_completion" 2>&1) || [ -n "$errors" ]; then
    fail "zsh -n does not read $(basename "$zsh_completion") cleanly:"$'\n'"$errors"
  fi
  checked+=", zsh (syntax)"
fi
# The words of its code, without its comments (whose usage lines name every option).
zsh_code=$(grep -vE '^[[:space:]]*#' "$zsh_completion")
for word in $options $directions; do
  if ! grep -qE -- "(^|[^a-z-])${word}([^a-z-]|\$)" <<<"$zsh_code"; then
    fail "the zsh completion does not name $word, which --help lists"
  fi
done

if [ "$status" = 0 ]; then
  echo "shell completions: $((${#cases[@]} / 2)) lines offer what they should in $checked;" \
    "the zsh completion names every option and direction"
  rm -rf "$scratch"
fi
exit "$status"
