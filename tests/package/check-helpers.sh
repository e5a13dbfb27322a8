# Sourced by the checks of the packages and the manual page: their arguments, the failures they report,
# and the package that CPack makes.

# read_arguments "NAME..." "$@": each --NAME VALUE sets the variable NAME (a hyphen in it as _); any other
# argument is a usage error. The helpers' own variables start with _, so that no NAME is one of them.
read_arguments() {
  local _known=" $1 " _option
  shift
  while [ $# -gt 0 ]; do
    _option=${1#--}
    if [ "$_option" = "$1" ] || [[ "$_known" != *" $_option "* ]] || [ $# -lt 2 ]; then
      echo "unknown argument: $1" >&2
      exit 2
    fi
    printf -v "${_option//-/_}" '%s' "$2"
    shift 2
  done
}

# require_arguments NAME...: each must have been given, and not empty.
require_arguments() {
  local _option _variable
  for _option in "$@"; do
    _variable=${_option//-/_}
    if [ -z "${!_variable:-}" ]; then
      echo "missing --$_option" >&2
      exit 2
    fi
  done
}

# help_options PROGRAM, help_directions PROGRAM: the long options and the directions that PROGRAM's
# --help lists, one a line (the directions are the words of its DIRECTION list, in its order).
help_options() {
  "$1" --help | grep -oE -- '--[a-z][a-z-]*' | LC_ALL=C sort -u
}
help_directions() {
  "$1" --help | sed -n '/^DIRECTION/,/^$/p' | awk '/^  [a-z]/ { print $1 }'
}

# A failed check is reported and the check goes on, so that one run names every fault; status says it.
status=0
fail() {
  echo "$*" >&2
  status=1
}

# make_package GENERATOR EXTENSION EXPECTED_NAME: runs cpack with that generator on $config, in a fresh
# $scratch/made, and sets made to the one file it made; a name other than EXPECTED_NAME fails.
make_package() {
  local _generator=$1 _extension=$2 _expected_name=$3
  rm -rf "$scratch"
  mkdir -p "$scratch/made"
  if ! "$cpack" -G "$_generator" --config "$config" -B "$scratch/made" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    echo "cpack failed" >&2
    exit 1
  fi
  made=$(find "$scratch/made" -maxdepth 1 -name "*.$_extension")
  if [ "$(echo "$made" | wc -w)" != 1 ]; then
    echo "cpack made not one .$_extension but: $(ls "$scratch/made")" >&2
    exit 1
  fi
  if [ "$(basename "$made")" != "$_expected_name" ]; then
    fail "the package is called $(basename "$made"), not $_expected_name"
  fi
}

# check_stripped PROGRAM NAME: an ELF program without a symbol table, debugging information or .comment,
# as the install step strips it.
check_stripped() {
  local _sections
  _sections=$(readelf -S -W "$1" | grep -oE '\.(symtab|debug[a-z_.]*|comment)( |$)' | xargs || true)
  if [ -n "$_sections" ]; then
    fail "$2 is not stripped: it has the sections $_sections"
  fi
}

# check_completions_load WHERE VARIABLE=VALUE...: each shell, with the environment given (where the
# installed program and its share/ folder lie), finds the installed completion where it looks by itself:
# bash-completion's loader registers _peoffset_cli, fish completes --json, and zsh's compinit, on the
# folder named by ZSH_FOLDER, takes _peoffset-cli for the command. A shell that is not installed is left
# out and named in loaded_in, which lists those that were checked.
check_completions_load() {
  local _where=$1 _said _bash_loader=/usr/share/bash-completion/bash_completion
  shift
  local _home
  _home=$(mktemp -d "$scratch/home.XXXXXX")
  loaded_in=""
  if [ -f "$_bash_loader" ]; then
    _said=$(env HOME="$_home" "$@" bash --norc --noprofile -c 'source "$1"
      __load_completion peoffset-cli && complete -p peoffset-cli' bash "$_bash_loader" 2>&1 || true)
    if [ "$_said" != "complete -F _peoffset_cli peoffset-cli" ]; then
      fail "bash-completion does not load the completion $_where: '$_said'"
    fi
    loaded_in+=" bash"
  fi
  if command -v fish >/dev/null; then
    _said=$(env HOME="$_home" "$@" fish -c 'complete -C "peoffset-cli --j"' 2>&1 | cut -f1 || true)
    if [ "$_said" != "--json" ]; then
      fail "fish does not load the completion $_where: 'peoffset-cli --j' completes to '$_said'"
    fi
    loaded_in+=" fish"
  fi
  if command -v zsh >/dev/null; then
    _said=$(env HOME="$_home" "$@" zsh -fc 'fpath=($ZSH_FOLDER $fpath); autoload -U compinit
      compinit -u -D; print -r -- ${_comps[peoffset-cli]}' 2>&1 || true)
    if [ "$_said" != "_peoffset-cli" ]; then
      fail "zsh's compinit does not take _peoffset-cli for peoffset-cli $_where: '$_said'"
    fi
    loaded_in+=" zsh"
  fi
  rm -rf "$_home"
}
