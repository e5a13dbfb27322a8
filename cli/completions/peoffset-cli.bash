# bash completion for peoffset-cli, loaded by bash-completion from
# share/bash-completion/completions/peoffset-cli (or sourced by hand).
#   peoffset-cli [--json] [--lines] [--decimal] [--structure] [--exports] [--mapped] [--base ADDR] FILE
#                DIRECTION [VALUE...]
#   peoffset-cli [--json] [--base ADDR] FILE sections
#   peoffset-cli --files [--json] [--decimal] [--base ADDR] DIRECTION
# FILE is any file or folder: PE images come with many extensions (.exe, .dll, .sys, .efi, .ocx, none).
# Values and --base's address are numbers of the user's own: nothing is offered for them.

_peoffset_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]:-}
  local i word operands=0 options_ended=0 direction=""
  local -A given=()
  COMPREPLY=()

  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    # "-" alone is a value (standard input); after -- every word is FILE, DIRECTION or a value.
    if ((options_ended)) || [[ $word != -?* ]]; then
      operands=$((operands + 1))
      if ((operands == 2)); then direction=$word; fi
      continue
    fi
    case $word in
      --) options_ended=1 ;;
      --base)
        # "--base ADDR", or "--base=ADDR", which bash splits at '=' (COMP_WORDBREAKS) into three words.
        if [[ ${COMP_WORDS[i + 1]:-} == = ]]; then i=$((i + 2)); else i=$((i + 1)); fi
        ;;
      -h | --help | --version) return 0 ;; # the program prints its text and stops
      *) given[${word%%=*}]=1 ;;
    esac
  done

  # The address after --base, --base=ADDR kept whole where '=' is no word break.
  if [[ $prev == --base || ($prev == = && ${COMP_WORDS[COMP_CWORD - 2]:-} == --base) ||
    ($cur == = && $prev == --base) || $cur == --base=* ]]; then
    return 0
  fi

  if ((!options_ended)) && [[ $cur == -* ]]; then
    local option offered=()
    for option in --json --lines --decimal --files --structure --exports --mapped --base -h --help --version; do
      # sections reads no values: --lines, --decimal, --files, --structure, --exports and --mapped are for
      # conversions.
      if [[ $direction == sections && $option =~ ^--(lines|decimal|files|structure|exports|mapped)$ ]]; then
        continue
      fi
      # --files reads standard input line by line itself: not with --lines.
      if [[ ($option == --lines && -n ${given[--files]:-}) || ($option == --files && -n ${given[--lines]:-}) ]]; then
        continue
      fi
      if [[ -z ${given[$option]:-} ]]; then offered+=("$option"); fi
    done
    mapfile -t COMPREPLY < <(compgen -W "${offered[*]}" -- "$cur")
    return 0
  fi

  # With --files the one operand is DIRECTION: the files are named on standard input.
  if [[ -n ${given[--files]:-} ]]; then
    if ((operands == 0)); then mapfile -t COMPREPLY < <(compgen -W "o2a a2o o2r r2o a2r r2a" -- "$cur"); fi
    return 0
  fi
  case $operands in
    0)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      ;;
    1) mapfile -t COMPREPLY < <(compgen -W "o2a a2o o2r r2o a2r r2a sections" -- "$cur") ;;
  esac
  return 0
}
complete -F _peoffset_cli peoffset-cli
