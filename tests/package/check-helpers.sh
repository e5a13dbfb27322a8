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
