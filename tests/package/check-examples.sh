#!/usr/bin/env bash
# Runs every console example of one document and compares what it writes with what the document shows,
# byte for byte. A README's examples are its ```console blocks; the manual page's are the examples of its
# EXAMPLES section, as groff writes the page for a terminal. In an example, a line "$ COMMAND" is a
# command (a command that ends with | or \ goes on on the next line) and the lines up to the next command
# are what it writes, standard output and standard error together, as a terminal shows them.
#
# All the examples of one document run in order in one shell, as a reader types them: they start in an
# empty folder (--scratch), a cd or a variable carries over to the next, and `echo $?` gives the status of
# the command before. The companion from the build is first on PATH, the locale is C, and standard input
# is empty. A README's block whose info string names a file (```yara file=wide-strings.yar) is written
# into the folder first, so that the file an example uses comes from the document itself.
#   check-examples.sh --document FILE --format markdown|man --bin DIR --scratch DIR [--groff GROFF]
set -euo pipefail
source "$(dirname "$0")/check-helpers.sh"

read_arguments "document format bin scratch groff" "$@"
require_arguments document format bin scratch

rm -rf "$scratch"
mkdir -p "$scratch/run" "$scratch/examples"
examples="$scratch/examples"
count=0

# new_example COMMAND: starts example number count + 1; its command and expected output are files.
new_example() {
  count=$((count + 1))
  printf '%s\n' "$1" >"$examples/$count.command"
  : >"$examples/$count.expected"
}
add_command_line() { printf '%s\n' "$1" >>"$examples/$count.command"; }
add_output_line() { printf '%s\n' "$1" >>"$examples/$count.expected"; }
continues() { [[ "$1" == *'|' || "$1" == *'\' ]]; }

# The lines of one block: commands, their continuations and their output.
read_block_line() {
  local line=$1
  if [ "$continuing" = 1 ]; then
    add_command_line "$line"
  elif [[ "$line" == '$ '* ]]; then
    new_example "${line#\$ }"
  elif [ "$count" -gt "$block_start" ]; then
    add_output_line "$line"
  else
    fail "$(basename "$document"): a console example whose first line is no command: $line"
  fi
  continuing=0
  if [ "$count" -gt "$block_start" ] && continues "$line" && [ "$(wc -l <"$examples/$count.expected")" = 0 ]; then
    continuing=1
  fi
}

extract_markdown() {
  local in_block=none line file
  while IFS= read -r line || [ -n "$line" ]; do
    case "$in_block" in
      none)
        if [ "$line" = '```console' ]; then
          in_block=console
          block_start=$count
          continuing=0
        elif [[ "$line" =~ ^\`\`\`[a-z]+\ file=([A-Za-z0-9._-]+)$ ]]; then
          in_block=file
          file="$scratch/run/${BASH_REMATCH[1]}"
          : >"$file"
        fi
        ;;
      console)
        if [ "$line" = '```' ]; then in_block=none; else read_block_line "$line"; fi
        ;;
      file)
        if [ "$line" = '```' ]; then in_block=none; else printf '%s\n' "$line" >>"$file"; fi
        ;;
    esac
  done <"$document"
}

# The page as man shows it on a terminal, without bold or underlining: the EXAMPLES section up to the
# next heading. There an example is a run of lines without a blank one whose first line is a command.
extract_man() {
  require_arguments groff
  local page line indent=""
  page=$("$groff" -man -Tascii -P-cbu "$document")
  local in_section=0 in_example=0
  while IFS= read -r line; do
    if [[ "$line" =~ ^[A-Z] ]]; then
      in_section=$([ "$line" = EXAMPLES ] && echo 1 || echo 0)
      continue
    fi
    [ "$in_section" = 1 ] || continue
    if [ -z "$line" ]; then
      in_example=0
      continue
    fi
    if [ "$in_example" = 0 ] && [[ "$line" =~ ^(\ +)\$\  ]]; then
      in_example=1
      indent=${BASH_REMATCH[1]}
      block_start=$count
      continuing=0
    fi
    if [ "$in_example" = 1 ]; then
      if [[ "$line" != "$indent"* ]]; then
        fail "$(basename "$document"): an example's line is indented less than its command: $line"
      fi
      read_block_line "${line#"$indent"}"
    fi
  done <<<"$page"
}

case "$format" in
  markdown) extract_markdown ;;
  man) extract_man ;;
  *) fail "unknown --format $format" ;;
esac
if [ "$count" = 0 ]; then
  fail "$(basename "$document") has no console example"
fi

# Every example in one shell of its own, in order; its status goes on to the next one.
export PATH="$bin:$PATH" LC_ALL=C
run_examples() {
  cd "$scratch/run"
  local last=0 i command
  set +euo pipefail
  for ((i = 1; i <= count; i++)); do
    command=$(cat "$examples/$i.command")
    (exit "$last")
    eval "$command" >"$examples/$i.actual" 2>&1 </dev/null
    last=$?
  done
}
(run_examples)

for ((i = 1; i <= count; i++)); do
  if ! cmp -s "$examples/$i.expected" "$examples/$i.actual"; then
    fail "$(basename "$document"): the example \$ $(head -1 "$examples/$i.command") writes other than it shows"$'\n'"$(diff -u --label shown --label written "$examples/$i.expected" "$examples/$i.actual")"
  fi
done

if [ "$status" = 0 ]; then
  echo "$(basename "$document"): all $count examples write exactly what they show"
fi
exit "$status"
