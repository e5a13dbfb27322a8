#!/usr/bin/env bash
# Long fuzzing runs of the engine and the companion's path with clang's libFuzzer, ASan and UBSan.
# Installs clang and libFuzzer if they are missing, builds the targets in the CMake preset fuzz
# (build/fuzz/), and runs each for a number of executions with the committed corpus
# (fuzz/corpus/TARGET/) as its seed. New inputs go to a scratch
# corpus in build/fuzz/TARGET/corpus/; every input that crashes, leaks, hangs or runs out of memory is
# copied into fuzz/corpus/TARGET/, where the replay tests of the ordinary test command keep it.
#
#   fuzz/run-libfuzzer.sh [options] [TARGET...]          TARGET: image, load, cli (default: all three)
#     -r, --runs N      executions per target, over all jobs (default 10000000)
#     -j, --jobs N      parallel fuzzing processes (default: the number of cores)
#     --keep-corpus     also add the scratch inputs that reach new coverage to fuzz/corpus/TARGET/
#     --coverage        afterwards, show the line and branch coverage of the PE reader and the engine
#                       (and, with cli, of the companion's rules) by the final corpus
#     --coverage-only   no fuzzing: the same coverage by the committed corpus alone
#     -- ARGS...        more libFuzzer options, for every job
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
out=$repo/build/fuzz
coverage_build=$repo/build/fuzz-coverage
runs=10000000
jobs=$(nproc)
keep_corpus=0
coverage=0
fuzzing=1
targets=()
extra=()

while [ $# -gt 0 ]; do
  case $1 in
    -r | --runs) runs=$2; shift 2 ;;
    -j | --jobs) jobs=$2; shift 2 ;;
    --keep-corpus) keep_corpus=1; shift ;;
    --coverage) coverage=1; shift ;;
    --coverage-only) coverage=1; fuzzing=0; shift ;;
    --) shift; extra=("$@"); break ;;
    image | load | cli) targets+=("$1"); shift ;;
    *) echo "run-libfuzzer: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then targets=(image load cli); fi

# --- What the build needs: clang 14 and its libFuzzer runtime (Debian 12 packages).
fuzzer_runtime() { ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null | head -n 1; }
if ! command -v clang++-14 >/dev/null || [ -z "$(fuzzer_runtime)" ] || ! command -v llvm-profdata-14 >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "run-libfuzzer: installing clang-14, libclang-rt-14-dev and llvm-14"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    clang-14 libclang-rt-14-dev llvm-14
fi

# --- Build: the fuzz preset (clang, -fsanitize=fuzzer,address,undefined), only the targets asked for.
# Quiet when the build succeeds; its whole output when it fails.
cd "$repo"
for t in "${targets[@]}"; do
  if [ "$fuzzing" -eq 0 ]; then break; fi
  echo "run-libfuzzer: building fuzz_$t"
  if ! log=$( (cmake --preset fuzz && cmake --build --preset fuzz --target "fuzz_$t" -j "$jobs") 2>&1); then
    echo "$log"
    exit 1
  fi
done

# --- Run each target: the jobs share the scratch corpus and each makes its share of the executions.
# fuzz_image checks every section edge against every entry, a cost that grows with the square of the
# table; 1024 bytes hold a table of up to 19 entries, and keep it fast. fuzz_cli answers every value of
# its standard input and every section edge, plain and as JSON, between white space and line by line:
# 2048 bytes hold a kilobyte's image and a kilobyte of values and lines.
declare -A max_len=([image]=1024 [load]=0 [cli]=2048)
# The companion's target also gets the bytes its values, lines and names are made of.
declare -A dictionaries=([image]="pe.dict" [load]="pe.dict" [cli]="pe.dict cli.dict")
per_job=$(((runs + jobs - 1) / jobs))
status=0
for t in "${targets[@]}"; do
  if [ "$fuzzing" -eq 0 ]; then break; fi
  fuzzer=$out/fuzz/fuzz_$t
  work=$out/$t
  rm -rf "$work/logs" "$work/artifacts"
  mkdir -p "$work/corpus" "$work/artifacts" "$work/logs"
  (cd "$repo/fuzz" && cat ${dictionaries[$t]}) >"$work/dict"
  # A committed input that still fails would stop every job as it starts: say so instead.
  mapfile -t seeds < <(find "$repo/fuzz/corpus/$t" -type f | sort)
  if ! "$fuzzer" "${seeds[@]}" >"$work/logs/seeds.log" 2>&1; then
    echo "run-libfuzzer: fuzz_$t: a committed input still fails (see $work/logs/seeds.log); fix that first"
    grep -m 3 -E 'Running: |fuzz check failed|ERROR: |runtime error' "$work/logs/seeds.log" || true
    status=1
    continue
  fi
  echo "run-libfuzzer: fuzz_$t, $jobs jobs x $per_job executions (logs in $work/logs)"
  start=$(date +%s)
  # Each job writes fuzz-N.log into the directory it was started in.
  (cd "$work/logs" && "$fuzzer" -jobs="$jobs" -workers="$jobs" -runs="$per_job" \
    -max_len="${max_len[$t]}" -dict="$work/dict" -artifact_prefix="$work/artifacts/" -print_final_stats=1 "${extra[@]}" \
    "$work/corpus" "$repo/fuzz/corpus/$t" >"$work/logs/main.log" 2>&1) || true
  seconds=$(($(date +%s) - start))

  # What the jobs made and reached, from their logs (a job that crashed stops early).
  executions=$(cat "$work"/logs/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
    awk '{ s += $1 } END { print s + 0 }')
  best=$(cat "$work"/logs/fuzz-*.log | sed -n 's/^#[0-9].* cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \2/p' |
    sort -n -k1,1 -k2,2 | tail -n 1)
  best=${best:-0 0}
  echo "run-libfuzzer: fuzz_$t: $executions executions in ${seconds}s by $jobs jobs;" \
    "best job reached cov ${best% *} ft ${best#* }; scratch corpus $(ls "$work/corpus" | wc -l) inputs"

  # The coverage of everything found, in one number: merge it all into an empty directory.
  rm -rf "$work/merged"
  mkdir -p "$work/merged"
  "$fuzzer" -merge=1 "$work/merged" "$repo/fuzz/corpus/$t" "$work/corpus" >"$work/logs/merge.log" 2>&1 || true
  grep -E '^MERGE-OUTER: [0-9]+ new files' "$work/logs/merge.log" | sed "s/^/run-libfuzzer: fuzz_$t: /" || true
  if [ "$keep_corpus" -eq 1 ]; then
    "$fuzzer" -merge=1 "$repo/fuzz/corpus/$t" "$work/corpus" >"$work/logs/keep.log" 2>&1 || true
    grep -E '^MERGE-OUTER: [0-9]+ new files' "$work/logs/keep.log" | sed "s/^/run-libfuzzer: kept: /" || true
  fi

  found=$(find "$work/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \))
  if [ -n "$found" ]; then
    status=1
    echo "run-libfuzzer: fuzz_$t FOUND PROBLEMS; the inputs are now in fuzz/corpus/$t/:"
    for f in $found; do
      cp "$f" "$repo/fuzz/corpus/$t/"
      echo "  $(basename "$f")"
    done
    grep -h -A3 -E 'ERROR: |fuzz check failed|runtime error' "$work"/logs/fuzz-*.log | head -n 40 || true
  else
    echo "run-libfuzzer: fuzz_$t: no crash, leak, hang or out-of-memory"
  fi
done

# --- Source coverage by the corpus (the committed inputs, and everything found when fuzzing ran): the
# replay drivers built with clang's profiling (the fuzz-coverage preset); one report for all targets run,
# for the PE reader (pe/) and the engine (engine/; texts.cpp is data, compiled by g++) and, when the
# companion's target ran, for the companion's rules (cli/ but the shell, the console and the command
# line, which no target runs).
engine_files=(pe/section_rule.h pe/pe_image.cpp pe/pe_headers.cpp pe/value_place.cpp pe/deciding_entries.cpp
  pe/byte_reader.h engine/conversion.cpp engine/image_loading.cpp)
cli_files=(values.cpp output_line.cpp json_writer.cpp answers.cpp plain_printer.cpp json_printer.cpp printer.cpp
  input_lines.cpp conversion_run.cpp section_listing.cpp header_messages.cpp)
if [ "$coverage" -eq 1 ]; then
  cov=$out/coverage
  rm -rf "$cov"
  mkdir -p "$cov"
  objects=()
  for t in "${targets[@]}"; do
    if ! log=$( (cmake --preset fuzz-coverage && cmake --build --preset fuzz-coverage \
      --target "fuzz_${t}_replay" -j "$jobs") 2>&1); then
      echo "$log"
      exit 1
    fi
    replay=$coverage_build/fuzz/fuzz_${t}_replay
    inputs=("$repo/fuzz/corpus/$t")
    if [ "$fuzzing" -eq 1 ] && [ -n "$(ls -A "$out/$t/merged" 2>/dev/null)" ]; then inputs+=("$out/$t/merged"); fi
    LLVM_PROFILE_FILE="$cov/$t.profraw" "$replay" "${inputs[@]}" >/dev/null
    if [ ${#objects[@]} -gt 0 ]; then objects+=(-object); fi
    objects+=("$replay")
  done
  llvm-profdata-14 merge -o "$cov/all.profdata" "$cov"/*.profraw
  corpus="the final corpus"
  if [ "$fuzzing" -eq 0 ]; then corpus="the committed corpus"; fi
  # The code under test is the same in every replay build, the harness's is not: the warning that says so
  # is dropped.
  report() { llvm-cov-14 report "${objects[@]}" -instr-profile="$cov/all.profdata" "$@" 2> >(grep -v 'mismatched data' >&2); }
  echo "run-libfuzzer: coverage of the PE reader and the engine by $corpus of ${targets[*]}:"
  report "${engine_files[@]/#/$repo/}"
  if [[ " ${targets[*]} " == *" cli "* ]]; then
    echo "run-libfuzzer: coverage of the companion's rules by $corpus of ${targets[*]}:"
    report "${cli_files[@]/#/$repo/cli/}"
  fi
  echo "run-libfuzzer: line by line: llvm-cov-14 show ${objects[*]} -instr-profile=$cov/all.profdata" \
    "-show-branches=count $repo/pe/pe_headers.cpp"
fi
exit "$status"
