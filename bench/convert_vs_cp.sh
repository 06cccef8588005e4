#!/usr/bin/env bash
# Times `quorvel convert` on a 400 MB raw recording against `cp` of the same
# file into the same folder, alternating the two, with the page cache warm for
# both. Prints the median times, their ratio (target: conversion at most 1.5
# times cp) and the peak resident memory of the conversion.
#
#   bench/convert_vs_cp.sh [BUILD_DIR]      (default: ./build; builds nothing)
#   RUNS=7 BYTES=400000000 bench/convert_vs_cp.sh build
set -euo pipefail

build=${1:-build}
runs=${RUNS:-5}
bytes=${BYTES:-400000000}
quorvel=$build/quorvel
fiffgen=$build/fiffgen
for tool in "$quorvel" "$fiffgen" /usr/bin/time; do
  [[ -x $tool ]] || { echo "missing $tool (build first, or install the time package)" >&2; exit 2; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
input=$scratch/bench.fif

"$fiffgen" --bytes "$bytes" "$input"
cat "$input" > /dev/null  # warm the page cache

clean() {
  rm -f "$scratch"/bench*.mat "$scratch"/copy.fif
  sync
}

# Wall seconds of one command (its output discarded), from the shell's
# microsecond clock.
seconds() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

convert_times=()
cp_times=()
peak_kb=0
clean
"$quorvel" convert "$input" > /dev/null  # one untimed run of each first
clean
cp "$input" "$scratch/copy.fif"
for ((i = 1; i <= runs; i++)); do
  clean
  t=$(seconds /usr/bin/time -v -o "$scratch/time.txt" "$quorvel" convert "$input")
  convert_times+=("$t")
  kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$scratch/time.txt")
  ((kb > peak_kb)) && peak_kb=$kb
  clean
  t=$(seconds cp "$input" "$scratch/copy.fif")
  cp_times+=("$t")
  echo "run $i: convert ${convert_times[-1]} s, cp $t s"
done
clean

convert_median=$(printf '%s\n' "${convert_times[@]}" | median)
cp_median=$(printf '%s\n' "${cp_times[@]}" | median)
echo "input:        $(stat -c %s "$input") bytes, $runs runs each, medians"
echo "convert:      $convert_median s"
echo "cp:           $cp_median s"
awk -v c="$convert_median" -v p="$cp_median" \
  'BEGIN { r = c / p; printf "ratio:        %.2f (target <= 1.5: %s)\n", r, r <= 1.5 ? "met" : "missed" }'
echo "peak RSS:     $((peak_kb / 1024)) MB (conversion)"
