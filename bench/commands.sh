#!/usr/bin/env bash
# The time and memory of every command on inputs that grow, ordinary ones and
# hostile shapes alike: for each case, inputs of 1, 4 and 16 times a base size
# (16 MB unless told otherwise), the best wall time of RUNS runs, the
# throughput, the peak resident memory (/usr/bin/time -f %M) and how the
# command ended (its exit status: 0 done, 1 refused or warned).
#
# Each row checks the memory: OK when the peak stays within the input's size
# and 64 MiB, OVER when not (for `convert --from-disk`: within 64 MiB, whatever
# the input). Each case ends with a line on the time: the growth exponent
# between the 4x and 16x inputs, log(t16 / t4) / log(4), which is 1 for
# linear time; OK when it is at most 1.5 (or the largest input takes under
# 0.25 s, too little to measure growth by), OVER when not.
#
# The cases:
#   raw          a raw recording (fiffgen): convert, summary, tags
#   small-tags   20-byte tags only (data buffers of two samples, measurement
#                blocks opened and closed, channel counts), at an eighth of
#                the base size (a file holds at most 1,048,576 tags): convert,
#                summary, tags
#   huge-array   one tag of a single array of integers: convert, summary, tags
#   slices       MRI slices of 256 x 256 pixels: convert (the volume), images
#   mesh         a valid mesh (six values per node, twice as many triangles)
#   long-line    a mesh of one node line of all the values
#   mat-written  the MAT-file quorvel writes of the raw recording: mat
#   mat-empty    a MAT-file of nothing but empty elements: mat
#   dipoles      a dipole file: dipoles
#   from-disk    raw recordings of 300, 600 and 1,200 MB: convert --from-disk
#
#   bench/commands.sh [BASE_MB] [RUNS]   (defaults 16 and 3; builds a Release build in build-bench)
#   FROM_DISK=0 bench/commands.sh        (without the from-disk case, which writes 2 GB)
set -euo pipefail
cd "$(dirname "$0")/.."
base_mb=${1:-16}
runs=${2:-3}
from_disk=${FROM_DISK:-1}

bash scripts/setup.sh >/dev/null
bash scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_WITH_GUI=OFF >/dev/null
quorvel=$PWD/build-bench/quorvel
fiffgen=$PWD/build-bench/fiffgen

scratch=$PWD/build-bench/commands-scratch
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

# make SHAPE PATH BYTES: an input of SHAPE of about BYTES bytes.
make() {
  local shape=$1 path=$2 bytes=$3
  case "$shape" in
    raw | from-disk) "$fiffgen" --bytes "$bytes" "$path" >/dev/null ;;
    mat-written)
      "$fiffgen" --bytes "$bytes" "$scratch/written.fif" >/dev/null
      "$quorvel" convert --max-size 400 "$scratch/written.fif" >/dev/null
      mv "$scratch/written.mat" "$path"
      rm -f "$scratch/written.fif"
      ;;
    *) /usr/bin/python3 - "$shape" "$path" "$bytes" <<'PY' ;;
import struct
import sys

shape, path, size = sys.argv[1], sys.argv[2], int(sys.argv[3])

def tag(kind, type_, data):
    return struct.pack(">iiii", kind, type_, len(data), 0) + data

def fiff(*tags):
    return tag(100, 31, struct.pack(">hhiiii", 1, 1, 0, 0, 0, 0)) + b"".join(tags)

def integer(kind, value):
    return tag(kind, 3, struct.pack(">i", value))

with open(path, "wb") as f:
    if shape == "small-tags":
        unit = (tag(300, 2, struct.pack(">hh", 1, 2)) + integer(104, 100) + integer(105, 100) + integer(200, 1))
        f.write(fiff(integer(200, 1), tag(201, 4, struct.pack(">f", 1000.0))))
        f.write(unit * (size // len(unit)))
    elif shape == "huge-array":
        count = size // 4
        f.write(fiff())
        f.write(struct.pack(">iiii", 220, 3, 4 * count, 0))
        f.write(struct.pack(">4i", 1, 2, 3, 4) * (count // 4))
    elif shape == "slices":
        rotation = struct.pack(">ii", 6, 5) + struct.pack(">24f", *([1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0] * 2))
        pixels = bytes(range(256)) * 256
        unit = tag(222, 35, rotation) + tag(2006, 1, pixels)
        f.write(fiff(integer(2010, 256), integer(2012, 256)))
        f.write(unit * (size // len(unit)))
    elif shape == "mesh":
        nodes = size // 90
        f.write(b"%d\n" % nodes)
        for i in range(nodes):
            f.write(b"%.6f %.6f 45.678901 0.123456 -0.654321 0.707107\n" % (i * 0.001, -i * 0.002))
        f.write(b"%d\n" % (2 * nodes))
        for i in range(2 * nodes):
            f.write(b"%d %d %d\n" % (i % nodes + 1, (i + 1) % nodes + 1, (i + 2) % nodes + 1))
    elif shape == "long-line":
        f.write(b"1\n" + b"0.5 " * (size // 4) + b"\n1\n1 1 1\n")
    elif shape == "mat-empty":
        f.write(b"MATLAB 5.0 MAT-file, Platform: GLNXA64, empty elements".ljust(124, b" ") + b"\x00\x01IM")
        f.write(b"\x0e\x00\x00\x00\x00\x00\x00\x00" * (size // 8))
    elif shape == "dipoles":
        dipole = struct.pack(">f", 0.1) + struct.pack(">48f", *[0.001 * k for k in range(48)])
        f.write(dipole * (size // len(dipole)))
    else:
        sys.exit("unknown shape " + shape)
PY
  esac
}

# run CASE MB LIMIT_KB ARGS...: RUNS runs on the input, the outputs removed
# before each; prints a row and leaves the best wall time in $best.
run() {
  local name=$1 input=$2 limit_kb=$3
  shift 3
  local bytes wall kb status peak=0 outcome i
  bytes=$(stat -c %s "$input")
  best=""
  for ((i = 1; i <= runs; i++)); do
    find "$scratch" -maxdepth 1 -type f ! -path "$input" -delete
    status=0
    /usr/bin/time -f "%e %M" -o "$scratch/usage" "$quorvel" "$@" "$input" >/dev/null 2>"$scratch/err" || status=$?
    read -r wall kb <<<"$(tail -n 1 "$scratch/usage")"
    if [ -z "$best" ] || awk -v t="$wall" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$wall; fi
    ((kb > peak)) && peak=$kb
  done
  case "$status" in
    0) outcome=done ;;
    1) outcome="exit 1: $(head -c 90 "$scratch/err" | head -n 1 | sed 's/^quorvel: //')" ;;
    *) outcome="exit $status" ;;
  esac
  printf "%-12s %-20s %10d %7.2f %8.1f %8.1f %8.1f %-4s  %s\n" "$name" "$*" "$bytes" "$best" \
    "$(awk -v b="$bytes" -v t="$best" 'BEGIN { print (t > 0 ? b / t / 1e6 : 0) }')" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$(awk -v k="$limit_kb" 'BEGIN { print k / 1024 }')" \
    "$([ "$peak" -le "$limit_kb" ] && echo OK || echo OVER)" "$outcome"
}

# growth NAME FROM TO T_FROM T_TO: the time check of a case between two
# inputs, the second four times the first.
growth() {
  awk -v name="$1" -v from="$2" -v to="$3" -v a="$4" -v b="$5" 'BEGIN {
    e = (a > 0 && b > 0) ? log(b / a) / log(4) : 0
    verdict = (b < 0.25 || e <= 1.5) ? "OK" : "OVER"
    printf "%-12s time %s -> %s: %.2f s -> %.2f s, growth exponent %.2f  %s\n\n", name, from, to, a, b, e, verdict
  }'
}

# The file name of an input of a shape: its extension tells the commands
# what it is.
input_of() {
  case "$1" in
    mesh | long-line) echo "$scratch/in-$1.mesh" ;;
    mat-*) echo "$scratch/in-$1.mat" ;;
    dipoles) echo "$scratch/in-$1.bdip" ;;
    *) echo "$scratch/in-$1.fif" ;;
  esac
}

# bench CASE SHAPE FRACTION COMMAND...: the case at 1, 4 and 16 times
# FRACTION of the base size; FRACTION is a divisor (8: an eighth).
bench() {
  local name=$1 shape=$2 divisor=$3
  shift 3
  local factor bytes input t4=0 t16=0
  for factor in 1 4 16; do
    bytes=$((base_mb * 1000000 * factor / divisor))
    input=$(input_of "$shape")
    make "$shape" "$input" "$bytes"
    cat "$input" >/dev/null  # warm the page cache
    run "$name ${factor}x" "$input" $(($(stat -c %s "$input") / 1024 + 65536)) "$@"
    [ "$factor" = 4 ] && t4=$best
    [ "$factor" = 16 ] && t16=$best
    rm -f "$input"
  done
  growth "$name" 4x 16x "$t4" "$t16"
}

echo "$(nproc) processors; base size $base_mb MB; best of $runs runs; memory limit: the input + 64 MiB"
printf "%-12s %-20s %10s %7s %8s %8s %8s %-4s  %s\n" case command bytes "wall s" "MB/s" "peak MiB" "limit" mem outcome
for command in convert summary tags; do
  bench raw raw 1 "$command"
  bench small-tags small-tags 8 "$command"
  bench huge-array huge-array 1 "$command"
done
bench slices slices 1 convert
bench slices slices 1 images
bench mesh mesh 1 mesh
bench long-line long-line 1 mesh
bench mat-written mat-written 1 mat
bench mat-empty mat-empty 1 mat
bench dipoles dipoles 1 dipoles

if [ "$from_disk" != 0 ]; then
  t4=0 t16=0
  for factor in 1 2 4; do
    input=$(input_of from-disk)
    make from-disk "$input" $((300000000 * factor))
    cat "$input" >/dev/null
    run "from-disk ${factor}x" "$input" 65536 convert --from-disk
    [ "$factor" = 1 ] && t4=$best
    [ "$factor" = 4 ] && t16=$best
    rm -f "$input"
  done
  growth "from-disk" 1x 4x "$t4" "$t16"
fi
