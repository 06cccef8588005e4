#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer with ASan and UBSan) into
# build-fuzz and runs them.
#
#   scripts/fuzz.sh [SECONDS]   fuzz each target for SECONDS (default 60); the
#                               growing corpus is kept in build-fuzz/corpus
#   scripts/fuzz.sh --regress   run each target once over its seed inputs and
#                               the kept reproducers (fuzz/reproducers), as CI does
#
# A crash leaves its input as build-fuzz/crashes/TARGET/crash-*; keep it as a
# reproducer in fuzz/reproducers/TARGET/ together with a test.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=fuzz
seconds=60
case "${1:-}" in
  --regress) mode=regress ;;
  "") ;;
  *) seconds=$1 ;;
esac

bash scripts/setup.sh
CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DQUORVEL_FUZZ=ON -DQUORVEL_WITH_GUI=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Each target and the kind of input it reads.
targets=(
  fuzz_fiff_summary:fiff
  fuzz_fiff_convert:fiff
  fuzz_convert_from_disk:fiff
  fuzz_dipole:dipole
  fuzz_mesh:mesh
  fuzz_montage:montage
  fuzz_fiff_tags:fiff
  fuzz_mat_inspector:mat
  fuzz_mri_images:fiff
  fuzz_fiff_gzip:fiffgz
  fuzz_trigger_events:fiff
)

seeds=build-fuzz/seeds
rm -rf "$seeds"
build-fuzz/fuzz/make_seeds "$seeds"
build-fuzz/fiffgen --seconds 0.02 --sfreq 100 --eeg 0 "$seeds/fiff/generated.fif" >/dev/null
# The compressed route's seeds: every FIFF seed gzip-compressed, one cut short
# and one with a wrong checksum.
mkdir -p "$seeds/fiffgz"
for f in "$seeds"/fiff/*; do gzip -c "$f" >"$seeds/fiffgz/$(basename "$f").gz"; done
head -c 200 "$seeds/fiffgz/generated.fif.gz" >"$seeds/fiffgz/cut.fif.gz"
gz="$seeds/fiffgz/raw16.fif.gz"
{ head -c "$(($(stat -c %s "$gz") - 8))" "$gz"; printf 'XXXX'; tail -c 4 "$gz"; } >"$seeds/fiffgz/checksum.fif.gz"

# Memory: an input of at most 64 KiB must never need more than this.
limits=(-max_len=65536 -timeout=30 -rss_limit_mb=1024 -malloc_limit_mb=200)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
mkdir -p build-fuzz/logs
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  kind=${entry#*:}
  binary=build-fuzz/fuzz/$target
  kept=fuzz/reproducers/$target
  log=build-fuzz/logs/$target.log
  inputs=("$seeds/$kind")
  [ -d "$kept" ] && inputs+=("$kept")
  if [ "$mode" = regress ]; then
    echo "== $target: seeds and reproducers"
    if "$binary" "${limits[@]}" -runs=0 "${inputs[@]}" >"$log" 2>&1; then
      tail -n 1 "$log"
    else
      cat "$log"
      status=1
    fi
  else
    corpus=build-fuzz/corpus/$target
    crashes=build-fuzz/crashes/$target
    mkdir -p "$corpus" "$crashes"
    echo "== $target: $seconds s"
    if ! "$binary" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$corpus" "${inputs[@]}" >"$log" 2>&1; then
      status=1
      grep -E "ERROR|SUMMARY|artifact" "$log" || tail -n 30 "$log"
    fi
    grep -E "^stat::(number_of_executed_units|peak_rss_mb)|DONE|INITED" "$log" | tail -n 4
  fi
done
exit "$status"
