#!/usr/bin/env bash
# The loaders' time and peak memory on a recording converted into numbered
# parts, beside what loading the same parts by hand costs:
#   - quorvel.load in Octave against Octave's load of every part, and against
#     the join recipe of docs/variables.md (load every part, join, times
#     CalXRnge: the same data the loader returns);
#   - quorvel.load in Python against scipy's loadmat of every part, and
#     against that recipe in Python;
#   - three asks: the whole recording, the middle tenth of its seconds, and
#     ten channels over all of it.
# Each figure is the median of RUNS runs, each in a fresh process, timed
# inside it (the interpreter's start-up left out); the peak is the process's
# resident memory, the bare interpreter's shown on its own line. The limits
# the loaders keep: at most twice the time of the hand recipe's load, and a
# peak above the bare interpreter of at most twice the data returned plus
# one part.
#
#   bench/loaders.sh [RUNS]                      (default 3: 500 MB in 50 MB parts)
#   SIZE=100000000 PART_MB=20 bench/loaders.sh 1 (a quicker look)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
size=${SIZE:-500000000}
part_mb=${PART_MB:-50}
source_dir=$PWD

bash scripts/setup.sh >/dev/null
bash scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_WITH_GUI=OFF >/dev/null
scratch=$PWD/build-bench/loaders
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

./build-bench/fiffgen --bytes "$size" --eeg 60 "$scratch/rec_raw.fif" >/dev/null
./build-bench/quorvel convert --max-size "$part_mb" "$scratch/rec_raw.fif" >/dev/null
rm "$scratch/rec_raw.fif"

parts=("$scratch"/rec_raw_*.mat)
part_bytes=$(stat -c %s "${parts[0]}")
total_bytes=$(cat "${parts[@]}" | wc -c)
sfreq=1000
seconds=$(/usr/bin/python3 -c "import scipy.io,glob; print(sum(s[1] for f in glob.glob('$scratch/rec_raw_*.mat') for n,s,_ in scipy.io.whosmat(f) if n=='raw_data') / $sfreq)")
window="$(awk -v s="$seconds" 'BEGIN { printf "%.3f %.3f", 0.45 * s, 0.55 * s }')"
channels_m="{'MEG 0113','MEG 0112','MEG 0111','MEG 0122','MEG 0123','MEG 0121','MEG 0132','MEG 0133','MEG 0131','EEG 001'}"
channels_py="['MEG 0113','MEG 0112','MEG 0111','MEG 0122','MEG 0123','MEG 0121','MEG 0132','MEG 0133','MEG 0131','EEG 001']"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure LANGUAGE CODE: RUNS runs of code that prints "SECONDS BYTES_RETURNED"
# on its last line; sets $seconds_of and $peak_of (MiB, the largest) and $returned_of (MiB).
measure() {
  local times=() peak=0 kb line
  for ((i = 1; i <= runs; i++)); do
    line=$(/usr/bin/time -f "%M" -o "$scratch/rss" bash -c 'run_in "$@"' run_in "$@" 2>"$scratch/stderr" | tail -n 1) || {
      echo "bench/loaders.sh: failed: $*" >&2
      tail -n 20 "$scratch/stderr" >&2
      exit 1
    }
    times+=("${line% *}")
    returned_of=$(awk -v b="${line#* }" 'BEGIN { printf "%.0f", b / 1048576 }')
    kb=$(tail -n 1 "$scratch/rss")
    ((kb > peak)) && peak=$kb
  done
  seconds_of=$(printf '%s\n' "${times[@]}" | median)
  peak_of=$((peak / 1024))
}

# run_in LANGUAGE CODE: the code in a fresh octave-cli or python3 process.
run_in() {
  if [ "$1" = octave ]; then
    octave-cli --norc --quiet --no-window-system --eval \
      "warning('off', 'Octave:shadowed-function'); addpath('$source_dir/matlab'); cd('$scratch'); $2"
  else
    /usr/bin/python3 -c "import sys, time, glob, numpy as np, scipy.io; sys.path.insert(0, '$source_dir/python'); import quorvel; $2"
  fi
}
export -f run_in
export source_dir scratch

octave_files="files = dir('rec_raw_*.mat'); names = sort({files.name});"
octave_load="$octave_files tic; raw = cell(size(names)); for k = 1:numel(names); p = load(names{k}); raw{k} = p.raw_data; end; t = toc; b = sum(cellfun(@(r) numel(r) * 2, raw));"
octave_recipe="$octave_files tic; raw = cell(size(names)); for k = 1:numel(names); p = load(names{k}, 'raw_data', 'CalXRnge'); raw{k} = p.raw_data; end; data = double([raw{:}]) .* p.CalXRnge(1:end-1)'; t = toc; b = numel(data) * 8;"
python_files="names = sorted(glob.glob('$scratch/rec_raw_*.mat'))"
python_load="$python_files; t = time.time(); raw = [scipy.io.loadmat(f)['raw_data'] for f in names]; t = time.time() - t; b = sum(r.nbytes for r in raw)"
python_recipe="$python_files; t = time.time(); ms = [scipy.io.loadmat(f) for f in names]; cal = ms[-1]['CalXRnge'][0]; data = np.hstack([m['raw_data'] for m in ms]).astype(float) * cal[:-1, None]; t = time.time() - t; b = data.nbytes"

printf 'recording: %s parts, %d MB in all, %d MB each, %.0f s at %d Hz\n' "${#parts[@]}" $((total_bytes / 1000000)) \
  $((part_bytes / 1000000)) "$seconds" "$sfreq"
printf '%-52s %8s %9s %9s %10s %8s %10s\n' "what" "seconds" "peak MiB" "data MiB" "limit MiB" "vs load" "vs recipe"

measure octave "printf('%f 0\n', 0);"
bare_octave=$peak_of
measure python "print(0, 0)"
bare_python=$peak_of
printf '%-52s %8s %9d\n' "octave-cli, nothing loaded" "-" "$bare_octave"
printf '%-52s %8s %9d\n' "python3 with numpy, scipy, quorvel, nothing loaded" "-" "$bare_python"

row() {  # row WHAT BARE LOAD_SECONDS RECIPE_SECONDS
  local limit
  limit=$((2 * returned_of + part_bytes / 1048576 + $2))
  printf '%-52s %8.2f %9d %9d %10d %7.2fx %9.2fx\n' "$1" "$seconds_of" "$peak_of" "$returned_of" "$limit" \
    "$(awk -v a="$seconds_of" -v b="$3" 'BEGIN { print a / b }')" "$(awk -v a="$seconds_of" -v b="$4" 'BEGIN { print a / b }')"
}

measure octave "$octave_load printf('%f %d\n', t, b);"
printf '%-52s %8.2f %9d %9d\n' "Octave: load of every part" "$seconds_of" "$peak_of" "$returned_of"
octave_load_seconds=$seconds_of
measure octave "$octave_recipe printf('%f %d\n', t, b);"
octave_recipe_seconds=$seconds_of
row "Octave: the join recipe (load, join, scale)" "$bare_octave" "$octave_load_seconds" "$octave_recipe_seconds"
for ask in "whole|" "middle tenth of the seconds|, 'seconds', [${window}]" "ten channels|, 'channels', ${channels_m}"; do
  measure octave "tic; rec = quorvel.load('rec_raw_01.mat'${ask#*|}); printf('%f %d\n', toc, numel(rec.data) * 8);"
  row "Octave: quorvel.load, ${ask%%|*}" "$bare_octave" "$octave_load_seconds" "$octave_recipe_seconds"
done

measure python "$python_load; print(t, b)"
printf '%-52s %8.2f %9d %9d\n' "Python: scipy's loadmat of every part" "$seconds_of" "$peak_of" "$returned_of"
python_load_seconds=$seconds_of
measure python "$python_recipe; print(t, b)"
python_recipe_seconds=$seconds_of
row "Python: the join recipe (loadmat, join, scale)" "$bare_python" "$python_load_seconds" "$python_recipe_seconds"
window_py="(${window// /, })"
for ask in "whole|" "middle tenth of the seconds|, seconds=${window_py}" "ten channels|, channels=${channels_py}"; do
  measure python "t = time.time(); rec = quorvel.load('$scratch/rec_raw_01.mat'${ask#*|}); print(time.time() - t, rec.data.nbytes)"
  row "Python: quorvel.load, ${ask%%|*}" "$bare_python" "$python_load_seconds" "$python_recipe_seconds"
done
