#!/usr/bin/env bash
# `quorvel mat` on MAT-files of nothing but empty elements (8-byte tags of
# arrays that declare no bytes: the most elements, and so the most lines, a
# file of its size can ask for). For each size: the wall time, the processor
# time (user + system, which a busy machine disturbs less), the peak resident
# memory (/usr/bin/time -f %M), and, when strace is installed, the system
# calls that read the file and those that write the listing to standard
# output. Time should grow with the size and the memory should not.
#
#   bench/mat_inspector.sh [MB...]     (default 1.6 16 64; builds a Release build in build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1.6 16 64)

bash scripts/setup.sh >/dev/null
bash scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_WITH_GUI=OFF >/dev/null
quorvel=$PWD/build-bench/quorvel

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# empty_elements PATH MB: a little-endian Level 5 header, then elements of
# type 14 and byte count 0 up to MB megabytes.
empty_elements() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
path, megabytes = sys.argv[1], float(sys.argv[2])
header = b"MATLAB 5.0 MAT-file, Platform: GLNXA64, empty elements".ljust(124, b" ") + b"\x00\x01IM"
with open(path, "wb") as f:
    f.write(header)
    f.write(b"\x0e\x00\x00\x00\x00\x00\x00\x00" * int(megabytes * 1e6 / 8))
PY
}

printf "%-8s %9s %8s %8s %10s %11s %10s %s\n" "size" "elements" "wall s" "cpu s" "peak RSS" "ns/element" "file reads" "stdout writes"
for mb in "${sizes[@]}"; do
  input=$scratch/empty.mat
  empty_elements "$input" "$mb"
  elements=$(( ($(stat -c %s "$input") - 128) / 8 ))
  cat "$input" >/dev/null  # warm the page cache
  start=$(date +%s.%N)
  /usr/bin/time -f "%M %U %S" -o "$scratch/usage" "$quorvel" mat "$input" >/dev/null
  end=$(date +%s.%N)
  reads="-" writes="-"
  if command -v strace >/dev/null 2>&1; then
    # Counted, not traced one by one: the file is read with pread64 and the
    # listing written with write.
    strace -c -e trace=pread64,write -o "$scratch/calls" "$quorvel" mat "$input" >/dev/null
    reads=$(awk '$NF == "pread64" { print $4 }' "$scratch/calls")
    writes=$(awk '$NF == "write" { print $4 }' "$scratch/calls")
  fi
  read -r kb user sys <"$scratch/usage"
  awk -v mb="$mb" -v n="$elements" -v a="$start" -v b="$end" -v kb="$kb" -v user="$user" -v sys="$sys" \
    -v reads="${reads:-0}" -v writes="${writes:-0}" \
    'BEGIN { cpu = user + sys; t = b - a; printf "%-8s %9d %8.2f %8.2f %6.1f MiB %11.0f %10s %s\n", mb " MB", n, t, cpu, kb / 1024, t * 1e9 / n, reads, writes }'
done
