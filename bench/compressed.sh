#!/usr/bin/env bash
# gzip-compressed recordings: `quorvel convert x.fif.gz` against the route
# without it, `gzip -dc x.fif.gz >/dev/null` followed by `quorvel convert
# x.fif`, on a 100 MB and a 1 GB recording (and the same for --from-disk on
# the 1 GB one); the peak resident memory of the compressed conversion beside
# that of the plain one. The two routes run alternately with the page cache
# warm, fresh outputs each time (removed outside the timing); the ratio
# quoted is the median of the pairwise ratios (compressed / the route
# without). Target: within 1.1, memory within the plain file's.
#
#   bench/compressed.sh [RUNS]        (default 7; builds a Release build in build-bench)
#   SIZES="100000000" bench/compressed.sh 5
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
sizes=${SIZES:-"100000000 1000000000"}

bash scripts/setup.sh >/dev/null
bash scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_WITH_GUI=OFF >/dev/null
quorvel=$PWD/build-bench/quorvel
fiffgen=$PWD/build-bench/fiffgen

scratch=$PWD/build-bench/scratch-compressed
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3f-%.3f", lo, hi }'; }

# time_of CMD...: wall seconds of one run; its peak RSS in KB goes to
# $scratch/rss. A failing command stops the benchmark.
time_of() {
  local start end status=0
  start=$(now)
  /usr/bin/time -f "%M" -o "$scratch/rss" "$@" >/dev/null 2>"$scratch/stderr" || status=$?
  end=$(now)
  if [ "$status" != 0 ]; then
    echo "bench/compressed.sh: failed (status $status): $*" >&2
    tail -n 20 "$scratch/stderr" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
rss_kb() { tail -n 1 "$scratch/rss"; }

# pair NAME STEM CONVERT-ARGS...: STEM.fif.gz converted against gzip -dc of it
# plus STEM.fif converted.
pair() {
  local name=$1 stem=$2
  shift 2
  local packed=() plain=() ratios=() peak_packed=0 peak_plain=0 i t d c kb
  clean() { rm -f "$stem".mat "$stem"_*.mat; sync; }
  clean
  "$quorvel" "$@" "$stem.fif.gz" >/dev/null  # one untimed run of each first
  clean
  "$quorvel" "$@" "$stem.fif" >/dev/null
  for ((i = 1; i <= runs; i++)); do
    clean
    t=$(time_of "$quorvel" "$@" "$stem.fif.gz")
    kb=$(rss_kb)
    ((kb > peak_packed)) && peak_packed=$kb
    clean
    d=$(time_of sh -c 'exec gzip -dc "$1" >/dev/null' sh "$stem.fif.gz")
    c=$(time_of "$quorvel" "$@" "$stem.fif")
    kb=$(rss_kb)
    ((kb > peak_plain)) && peak_plain=$kb
    packed+=("$t")
    plain+=("$(awk -v a="$d" -v b="$c" 'BEGIN { printf "%.4f\n", a + b }')")
    ratios+=("$(awk -v a="$t" -v b="$d" -v c="$c" 'BEGIN { printf "%.4f\n", a / (b + c) }')")
  done
  clean
  printf "%-30s gz %6.3f s (%s)  gzip -dc + plain %6.3f s (%s)  ratio %.2f (%s)  peak RSS %d / %d MiB\n" \
    "$name" "$(printf '%s\n' "${packed[@]}" | median)" "$(printf '%s\n' "${packed[@]}" | spread)" \
    "$(printf '%s\n' "${plain[@]}" | median)" "$(printf '%s\n' "${plain[@]}" | spread)" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | spread)" \
    $((peak_packed / 1024)) $((peak_plain / 1024))
}

echo "$(nproc) processors; $runs alternated runs of each pair; times are medians (min-max);"
echo "peak RSS: the compressed conversion / the plain one"
for size in $sizes; do
  stem=$scratch/rec$size
  "$fiffgen" --bytes "$size" "$stem.fif" >/dev/null
  gzip -k -6 "$stem.fif"
  cat "$stem.fif" "$stem.fif.gz" >/dev/null  # warm the page cache
  echo "$((size / 1000000)) MB recording: $(stat -c %s "$stem.fif.gz") bytes compressed"
  pair "convert, $((size / 1000000)) MB" "$stem" convert
  if ((size >= 300000000)); then pair "convert --from-disk, $((size / 1000000)) MB" "$stem" convert --from-disk; fi
  rm -f "$stem.fif" "$stem.fif.gz"
done
