#!/usr/bin/env bash
# Conversion speed and memory, side by side with cp, in one run:
#   - `quorvel convert` of a 100 MB and a 1 GB raw recording against `cp` of
#     the same file into the same folder: fresh output (removed before each
#     run, outside the timing) and overwriting the output of the run before;
#   - `quorvel convert --from-disk` of a 1.9 GB recording against `cp`;
#   - the peak resident memory of each conversion;
#   - `quorvel summary` of the 1.9 GB recording (it reads only the tags).
# The two commands of a pair run alternately, with the page cache warm, and
# the ratio quoted is the median of the pairwise ratios (convert / cp).
#
#   bench/conversion.sh [RUNS]        (default 11; builds a Release build in build-bench)
#   SIZES="100000000" DISK_SIZE=0 bench/conversion.sh 5   (only the ordinary conversion of 100 MB)
#
# For comparison, the route a researcher would otherwise take is timed once
# on each of those recordings: MNE-Python reads it (mne.io.read_raw_fif, then
# get_data: channels x samples in physical units) and scipy.io.savemat writes
# it. scripts/setup.sh installs both.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
sizes=${SIZES:-"100000000 1000000000"}
disk_size=${DISK_SIZE:-1900000000}

bash scripts/setup.sh >/dev/null
bash scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_WITH_GUI=OFF >/dev/null
quorvel=$PWD/build-bench/quorvel
fiffgen=$PWD/build-bench/fiffgen

scratch=$PWD/build-bench/scratch
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3f-%.3f", lo, hi }'; }

# time_of CMD...: wall seconds of one run, output discarded; the peak RSS in
# KB goes to $scratch/rss. A failing command stops the benchmark with its
# error output: a time of a run that failed means nothing.
time_of() {
  local start end status=0
  start=$(now)
  /usr/bin/time -f "%M" -o "$scratch/rss" "$@" >/dev/null 2>"$scratch/stderr" || status=$?
  end=$(now)
  if [ "$status" != 0 ]; then
    echo "bench/conversion.sh: failed (status $status): $*" >&2
    tail -n 20 "$scratch/stderr" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
# The peak RSS of the last time_of, in MiB (time writes it on the last line).
peak_mib() { echo $(($(tail -n 1 "$scratch/rss") / 1024)); }

# pair NAME INPUT MODE CONVERT-ARGS...: alternated runs of the conversion and
# of cp; MODE is fresh (outputs removed before each run) or overwrite.
pair() {
  local name=$1 input=$2 mode=$3
  shift 3
  local stem=${input%.fif}
  local conv=() copy=() ratios=() peak=0 i t c kb
  # A failure in a run below stops the benchmark: time_of exits its subshell
  # and the assignment fails under set -e.
  clean() { rm -f "$stem".mat "$stem"_*.mat "$scratch/copy.fif"; sync; }
  clean
  "$quorvel" "$@" "$input" >/dev/null  # one untimed run of each first
  cp "$input" "$scratch/copy.fif"
  for ((i = 1; i <= runs; i++)); do
    [ "$mode" = fresh ] && clean
    t=$(time_of "$quorvel" "$@" "$input")
    kb=$(tail -n 1 "$scratch/rss")
    ((kb > peak)) && peak=$kb
    [ "$mode" = fresh ] && clean
    c=$(time_of cp "$input" "$scratch/copy.fif")
    conv+=("$t")
    copy+=("$c")
    ratios+=("$(awk -v a="$t" -v b="$c" 'BEGIN { printf "%.4f\n", a / b }')")
  done
  clean
  last_median=$(printf '%s\n' "${conv[@]}" | median)
  printf "%-34s %-9s quorvel %6.3f s (%s)  cp %6.3f s (%s)  ratio %.2f (%s)  peak RSS %d MiB\n" \
    "$name" "$mode" "$last_median" "$(printf '%s\n' "${conv[@]}" | spread)" \
    "$(printf '%s\n' "${copy[@]}" | median)" "$(printf '%s\n' "${copy[@]}" | spread)" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | spread)" $((peak / 1024))
}

# mne_route INPUT SIZE: the MNE-Python route on INPUT, once, beside the
# median of the fresh conversion just timed.
mne_route() {
  local input=$1 size=$2 t
  t=$(time_of /usr/bin/python3 -c "
import mne, scipy.io
raw = mne.io.read_raw_fif('$input', verbose='error')
scipy.io.savemat('$scratch/mne.mat', {'data': raw.get_data()})")
  rm -f "$scratch/mne.mat"
  printf "%-34s %-9s MNE     %6.3f s  peak RSS %d MiB  (%.1f times the fresh conversion)\n" \
    "read_raw_fif + savemat, $((size / 1000000)) MB" once "$t" "$(peak_mib)" \
    "$(awk -v a="$t" -v b="$fresh_median" 'BEGIN { print a / b }')"
}

with_mne=0
if /usr/bin/python3 -c "import mne, scipy" 2>/dev/null; then with_mne=1; fi

echo "$(nproc) processors; $runs alternated runs of each pair; times are medians (min-max)"
for size in $sizes; do
  input=$scratch/rec${size}_raw.fif
  "$fiffgen" --bytes "$size" "$input" >/dev/null
  cat "$input" >/dev/null  # warm the page cache
  pair "convert, $((size / 1000000)) MB" "$input" fresh convert
  fresh_median=$last_median
  pair "convert, $((size / 1000000)) MB" "$input" overwrite convert
  if [ "$with_mne" = 1 ]; then mne_route "$input" "$size"; fi
  rm -f "$input"
done

if [ "$disk_size" != 0 ]; then
  input=$scratch/disk.fif
  "$fiffgen" --bytes "$disk_size" "$input" >/dev/null
  cat "$input" >/dev/null
  pair "convert --from-disk, $((disk_size / 1000000)) MB" "$input" fresh convert --from-disk
  summaries=()
  for ((i = 1; i <= runs; i++)); do summaries+=("$(time_of "$quorvel" summary "$input")"); done
  printf "%-34s           quorvel %6.3f s (%s)  peak RSS %d MiB\n" "summary, $((disk_size / 1000000)) MB" \
    "$(printf '%s\n' "${summaries[@]}" | median)" "$(printf '%s\n' "${summaries[@]}" | spread)" "$(peak_mib)"
  rm -f "$input"
fi

if [ "$with_mne" = 0 ]; then
  echo "(MNE-Python with scipy is not installed: the comparison with read_raw_fif + savemat is left out)"
fi
