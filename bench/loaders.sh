#!/usr/bin/env bash
# The loaders' time and peak memory on a recording converted into numbered
# parts, beside what other readers of the same recording cost:
#   - quorvel.load in Octave against Octave's load of every part, and against
#     the join recipe of docs/variables.md (load every part, join, times
#     CalXRnge: the same data the loader returns);
#   - quorvel.load in Python against MNE-Python reading the FIFF file
#     (read_raw_fif with preload=True for the whole; get_data of the
#     channels and seconds for a window), scipy's loadmat of every part, and
#     that recipe in Python;
#   - four asks: the whole recording, the middle tenth of its seconds, ten
#     channels over all of it, and three channels over ten seconds.
# Each figure is the median of RUNS runs, each in a fresh process, timed
# inside it (the interpreter's start-up left out); the peak is the process's
# resident memory, the bare interpreter's shown on its own line, and
# "beyond" is the peak less the bare interpreter and the data returned.
# What the loaders aim at: the whole recording in Python within 0.6 times
# MNE-Python's time and peak, in Octave within 1.2 times the time of load;
# a window within a few MiB beyond the data it returns.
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

fif=$scratch/rec_raw.fif
./build-bench/fiffgen --bytes "$size" --eeg 60 "$fif" >/dev/null
./build-bench/quorvel convert --max-size "$part_mb" "$fif" >/dev/null

parts=("$scratch"/rec_raw_*.mat)
part_bytes=$(stat -c %s "${parts[0]}")
total_bytes=$(cat "${parts[@]}" | wc -c)
sfreq=1000
seconds=$(/usr/bin/python3 -c "import scipy.io,glob; print(sum(s[1] for f in glob.glob('$scratch/rec_raw_*.mat') for n,s,_ in scipy.io.whosmat(f) if n=='raw_data') / $sfreq)")
window="$(awk -v s="$seconds" 'BEGIN { printf "%.3f %.3f", 0.45 * s, 0.55 * s }')"
short="$(awk -v s="$seconds" 'BEGIN { printf "%.3f %.3f", 0.5 * s, 0.5 * s + 10 }')"
channels_m="{'MEG 0113','MEG 0112','MEG 0111','MEG 0122','MEG 0123','MEG 0121','MEG 0132','MEG 0133','MEG 0131','EEG 001'}"
channels_py="['MEG 0113','MEG 0112','MEG 0111','MEG 0122','MEG 0123','MEG 0121','MEG 0132','MEG 0133','MEG 0131','EEG 001']"
three_m="{'MEG 0113','MEG 0112','EEG 001'}"
three_py="['MEG 0113','MEG 0112','EEG 001']"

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
    returned_bytes=${line#* }
    kb=$(tail -n 1 "$scratch/rss")
    ((kb > peak)) && peak=$kb
  done
  seconds_of=$(printf '%s\n' "${times[@]}" | median)
  peak_of=$((peak / 1024))
}

# run_in LANGUAGE CODE: the code in a fresh octave-cli or python3 process
# (python3 with the loader, or mne with MNE-Python).
run_in() {
  case $1 in
    octave)
      octave-cli --norc --quiet --no-window-system --eval \
        "warning('off', 'Octave:shadowed-function'); addpath('$source_dir/matlab'); cd('$scratch'); $2" ;;
    python)
      /usr/bin/python3 -c "import sys, time, glob, numpy as np, scipy.io; sys.path.insert(0, '$source_dir/python'); import quorvel; $2" ;;
    mne)
      /usr/bin/python3 -c "import time, mne; mne.set_log_level('error'); $2" ;;
  esac
}
export -f run_in
export source_dir scratch

octave_files="files = dir('rec_raw_*.mat'); names = sort({files.name});"
octave_load="$octave_files tic; raw = cell(size(names)); for k = 1:numel(names); p = load(names{k}); raw{k} = p.raw_data; end; t = toc; b = sum(cellfun(@(r) numel(r) * 2, raw));"
octave_recipe="$octave_files tic; raw = cell(size(names)); for k = 1:numel(names); p = load(names{k}, 'raw_data', 'CalXRnge'); raw{k} = p.raw_data; end; data = double([raw{:}]) .* p.CalXRnge(1:end-1)'; t = toc; b = numel(data) * 8;"
python_files="names = sorted(glob.glob('$scratch/rec_raw_*.mat'))"
python_load="$python_files; t = time.time(); raw = [scipy.io.loadmat(f)['raw_data'] for f in names]; t = time.time() - t; b = sum(r.nbytes for r in raw)"
python_recipe="$python_files; t = time.time(); ms = [scipy.io.loadmat(f) for f in names]; cal = ms[-1]['CalXRnge'][0]; data = np.hstack([m['raw_data'] for m in ms]).astype(float) * cal[:-1, None]; t = time.time() - t; b = data.nbytes"
mne_whole="t = time.time(); raw = mne.io.read_raw_fif('$fif', preload=True); t = time.time() - t; b = raw._data.nbytes"
mne_short="t = time.time(); raw = mne.io.read_raw_fif('$fif'); d = raw.get_data(picks=${three_py}, tmin=${short% *} - raw.first_time, tmax=${short#* } - raw.first_time); t = time.time() - t; b = d.nbytes"

printf 'recording: %s parts, %d MB in all, %d MB each, %.0f s at %d Hz\n' "${#parts[@]}" $((total_bytes / 1000000)) \
  $((part_bytes / 1000000)) "$seconds" "$sfreq"
printf '%-52s %8s %9s %9s %11s  %s\n' "what" "seconds" "peak MiB" "data MiB" "beyond MiB" "against"

measure octave "printf('%f 0\n', 0);"
bare_octave=$peak_of
measure python "print(0, 0)"
bare_python=$peak_of
measure mne "print(0, 0)"
bare_mne=$peak_of
printf '%-52s %8s %9d\n' "octave-cli, nothing loaded" "-" "$bare_octave"
printf '%-52s %8s %9d\n' "python3 with numpy, scipy, quorvel, nothing loaded" "-" "$bare_python"
printf '%-52s %8s %9d\n' "python3 with MNE-Python, nothing loaded" "-" "$bare_mne"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# row WHAT BARE [AGAINST]: the figures of the last measure, what lies
# beyond the bare interpreter and the data, and a comparison.
row() {
  local beyond
  beyond=$(awk -v p="$peak_of" -v b="$2" -v r="$returned_bytes" 'BEGIN { printf "%.1f", p - b - r / 1048576 }')
  printf '%-52s %8.2f %9d %9d %11s  %s\n' "$1" "$seconds_of" "$peak_of" "$returned_of" "$beyond" "${3:-}"
}

measure octave "$octave_load printf('%f %d\n', t, b);"
row "Octave: load of every part" "$bare_octave"
octave_load_seconds=$seconds_of
measure octave "$octave_recipe printf('%f %d\n', t, b);"
row "Octave: the join recipe (load, join, scale)" "$bare_octave" "time $(ratio "$seconds_of" "$octave_load_seconds")x load"
for ask in "whole|" "middle tenth of the seconds|, 'seconds', [${window}]" "ten channels|, 'channels', ${channels_m}" \
    "three channels, ten seconds|, 'channels', ${three_m}, 'seconds', [${short}]"; do
  measure octave "tic; rec = quorvel.load('rec_raw_01.mat'${ask#*|}); printf('%f %d\n', toc, numel(rec.data) * 8);"
  row "Octave: quorvel.load, ${ask%%|*}" "$bare_octave" "time $(ratio "$seconds_of" "$octave_load_seconds")x load"
done

measure mne "$mne_whole; print(t, b)"
row "MNE-Python: read_raw_fif(preload=True)" "$bare_mne"
mne_seconds=$seconds_of
mne_peak=$peak_of
measure mne "$mne_short; print(t, b)"
row "MNE-Python: get_data, three channels, ten seconds" "$bare_mne"
measure python "$python_load; print(t, b)"
row "Python: scipy's loadmat of every part" "$bare_python"
measure python "$python_recipe; print(t, b)"
row "Python: the join recipe (loadmat, join, scale)" "$bare_python"
window_py="(${window// /, })"
short_py="(${short// /, })"
for ask in "whole|" "middle tenth of the seconds|, seconds=${window_py}" "ten channels|, channels=${channels_py}" \
    "three channels, ten seconds|, channels=${three_py}, seconds=${short_py}"; do
  measure python "t = time.time(); rec = quorvel.load('$scratch/rec_raw_01.mat'${ask#*|}); print(time.time() - t, rec.data.nbytes)"
  row "Python: quorvel.load, ${ask%%|*}" "$bare_python" \
    "time $(ratio "$seconds_of" "$mne_seconds")x, peak $(ratio "$peak_of" "$mne_peak")x MNE's whole"
done
