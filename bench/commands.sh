#!/usr/bin/env bash
# The time and memory of every command on inputs that grow, ordinary ones and
# hostile shapes alike: for each case, inputs of 1, 4 and 16 times a base size
# (16 MB unless told otherwise), the best wall time of RUNS runs, the
# throughput, the peak resident memory (/usr/bin/time -f %M), the bytes the
# command said (standard output and standard error) and how the command ended
# (its exit status: 0 done, 1 refused or warned).
#
# Each row checks the memory: OK when the peak stays within the input's size
# and 64 MiB, OVER when not (for `convert --from-disk`: within 64 MiB, whatever
# the input). It checks the output too: OK when what the command wrote (the
# files it left beside the input) and said comes to at most 4 times the
# input's size and 1 MiB, OVER when not. Each case ends with a line on the
# time: the growth exponent between the 4x and 16x inputs,
# log(t16 / t4) / log(4), which is 1 for linear time; OK when it is at most
# 1.2 (or the largest input takes under 0.25 s, too little to measure growth
# by), OVER when not.
#
# The cases:
#   raw          a raw recording (fiffgen): convert, summary, tags
#   small-tags   20-byte tags only (data buffers of two samples, measurement
#                blocks opened and closed, channel counts), at a sixteenth of
#                the base size (a file holds at most 1,048,576 tags): convert,
#                summary, tags
#   huge-array   one tag of a single array of integers: convert, summary, tags
#   slices       MRI slices of 256 x 256 pixels: convert (the volume), images
#   mesh         a valid mesh (six values per node, twice as many triangles)
#   long-line    a mesh of one node line of all the values
#   mat-written  the MAT-file quorvel writes of the raw recording: mat
#   mat-empty    a MAT-file of nothing but empty elements: mat
#   dipoles      a dipole file: dipoles
#   skips        a raw recording of one channel whose one-sample buffers
#                alternate with skips of one buffer, at a sixteenth of the
#                base size (the tag limit): convert, summary, tags
#   bad-names    channel records, one sample of each channel and a bad-channel
#                block listing every channel's name four times (in lists of
#                under 1 MiB, the most a list may hold), at half the base
#                size (the tag limit): convert, summary
#   ave-factors  channel records all of scan number 1 (half the file) and,
#                in an evoked block, one channel's average (the other half),
#                so that each value is scaled by the factor of scan number 1,
#                at half the base size (the tag limit): convert
#   unknown-flood  units of a byte 0x7f and a header of an unknown kind, so
#                that each header read where a unit starts names a kind no
#                tag has and a plausible one stands a byte further on, at a
#                sixteenth of the base size (about a million units at 16x):
#                summary, tags, convert
#   empty-channels  a channel count and channel records of no bytes, at a
#                sixteenth of the base size (the tag limit): convert,
#                summary, tags
#   dates        measurement dates at the top level, at a sixteenth of the
#                base size (the tag limit): summary, convert
#   from-disk    raw recordings of 300, 600 and 1,200 MB: convert --from-disk
#
#   bench/commands.sh [BASE_MB] [RUNS]   (defaults 16 and 3; builds a Release build in build-bench)
#   FROM_DISK=0 bench/commands.sh        (without the from-disk case, which writes 2 GB)
#   CASES="skips dates" bench/commands.sh   (only the cases named; all of them unless told)
set -euo pipefail
cd "$(dirname "$0")/.."
base_mb=${1:-16}
runs=${2:-3}
from_disk=${FROM_DISK:-1}
cases=${CASES:-}

# wanted CASE: whether CASES names the case (every case when CASES is empty).
wanted() {
  [ -z "$cases" ] || [[ " $cases " == *" $1 "* ]]
}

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

# A channel information record of a MEG channel: scan and logical number,
# kind, range, calibration, coil type, location, unit and its multiplier,
# then the name in 16 bytes.
def channel(scan, name):
    return tag(203, 30, struct.pack(">iiiffi12fii", scan, scan, 1, 1.0, 1.0, 0, *([0.0] * 12), 112, 0) + name.ljust(16, b"\0"))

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
    elif shape == "skips":
        unit = tag(300, 2, struct.pack(">h", 1)) + integer(301, 1)
        f.write(fiff(integer(200, 1), tag(201, 4, struct.pack(">f", 1000.0))))
        f.write(unit * (size // len(unit)))
    elif shape == "bad-names":
        # A record, a name four times in the list and a sample: 162 bytes a
        # channel.
        n = size // 162
        names = [b"MEG %07d" % (k + 1) for k in range(n)] * 4
        f.write(fiff())
        f.write(b"".join(channel(k + 1, names[k]) for k in range(n)))
        f.write(integer(200, n) + tag(201, 4, struct.pack(">f", 1000.0)))
        f.write(tag(300, 2, struct.pack(">h", 1) * n))
        f.write(integer(104, 359))
        step = 80000  # names of 12 bytes: under 1 MiB a list
        for k in range(0, len(names), step):
            f.write(tag(3507, 10, b":".join(names[k:k + step])))
        f.write(integer(105, 359))
    elif shape == "ave-factors":
        n = size // 2 // 112
        f.write(fiff())
        f.write(b"".join(channel(1, b"MEG %07d" % (k + 1)) for k in range(n)))
        # Singles (a sample count given first), so that the doubles of the
        # values and their times stay within four times the file.
        values = (size - 112 * n) // 4 // 4 * 4
        f.write(integer(200, 1) + integer(104, 104) + integer(228, values))
        f.write(tag(302, 4, struct.pack(">4f", 1.0, 2.0, 3.0, 4.0) * (values // 4)))
        f.write(integer(105, 104))
    elif shape == "unknown-flood":
        f.write(fiff())
        f.write((b"\x7f" + struct.pack(">iiii", 1000, 3, 0, 0)) * (size // 17))
    elif shape == "empty-channels":
        f.write(fiff(integer(200, 1)))
        f.write(tag(203, 30, b"") * (size // 16))
    elif shape == "dates":
        f.write(fiff())
        f.write(b"".join(tag(204, 3, struct.pack(">ii", 1000000000 + k, k % 1000000)) for k in range(size // 24)))
    else:
        sys.exit("unknown shape " + shape)
PY
  esac
}

# run CASE INPUT LIMIT_KB ARGS...: RUNS runs on the input, the outputs removed
# before each; prints a row and leaves the best wall time in $best. What the
# command said is what it printed; what it wrote, every file it left in the
# scratch folder.
run() {
  local name=$1 input=$2 limit_kb=$3
  shift 3
  local bytes wall kb status peak=0 said=0 wrote=0 outcome i
  bytes=$(stat -c %s "$input")
  best=""
  for ((i = 1; i <= runs; i++)); do
    find "$scratch" -mindepth 1 ! -path "$input" -delete
    status=0
    /usr/bin/time -f "%e %M" -o "$scratch/usage" "$quorvel" "$@" "$input" >"$scratch/out" 2>"$scratch/err" || status=$?
    read -r wall kb <<<"$(tail -n 1 "$scratch/usage")"
    if [ -z "$best" ] || awk -v t="$wall" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$wall; fi
    ((kb > peak)) && peak=$kb
    said=$(($(stat -c %s "$scratch/out") + $(stat -c %s "$scratch/err")))
    wrote=$(find "$scratch" -type f ! -path "$input" ! -path "$scratch/usage" ! -path "$scratch/out" \
      ! -path "$scratch/err" -printf '%s\n' | awk '{ n += $1 } END { print n + 0 }')
  done
  case "$status" in
    0) outcome=done ;;
    1) outcome="exit 1: $(head -c 1000 "$scratch/err" | head -n 1 | sed "s|^quorvel: ||; s|$scratch/||g" | head -c 90)" ;;
    *) outcome="exit $status" ;;
  esac
  printf "%-18s %-20s %10d %7.2f %8.1f %8.1f %8.1f %-4s %10d %10d %-4s  %s\n" "$name" "$*" "$bytes" "$best" \
    "$(awk -v b="$bytes" -v t="$best" 'BEGIN { print (t > 0 ? b / t / 1e6 : 0) }')" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$(awk -v k="$limit_kb" 'BEGIN { print k / 1024 }')" \
    "$([ "$peak" -le "$limit_kb" ] && echo OK || echo OVER)" "$said" "$wrote" \
    "$([ $((said + wrote)) -le $((4 * bytes + 1048576)) ] && echo OK || echo OVER)" "$outcome"
}

# growth NAME FROM TO T_FROM T_TO: the time check of a case between two
# inputs, the second four times the first.
growth() {
  awk -v name="$1" -v from="$2" -v to="$3" -v a="$4" -v b="$5" 'BEGIN {
    e = (a > 0 && b > 0) ? log(b / a) / log(4) : 0
    verdict = (b < 0.25 || e <= 1.2) ? "OK" : "OVER"
    printf "%-18s time %s -> %s: %.2f s -> %.2f s, growth exponent %.2f  %s\n\n", name, from, to, a, b, e, verdict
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
  wanted "$name" || return 0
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

echo "$(nproc) processors; base size $base_mb MB; best of $runs runs; memory limit: the input + 64 MiB;" \
  "output limit: 4 x the input + 1 MiB"
printf "%-18s %-20s %10s %7s %8s %8s %8s %-4s %10s %10s %-4s  %s\n" case command bytes "wall s" "MB/s" "peak MiB" \
  limit mem "said B" "wrote B" out outcome
for command in convert summary tags; do
  bench raw raw 1 "$command"
  bench small-tags small-tags 16 "$command"
  bench huge-array huge-array 1 "$command"
done
bench slices slices 1 convert
bench slices slices 1 images
bench mesh mesh 1 mesh
bench long-line long-line 1 mesh
bench mat-written mat-written 1 mat
bench mat-empty mat-empty 1 mat
bench dipoles dipoles 1 dipoles
for command in convert summary tags; do bench skips skips 16 "$command"; done
for command in convert summary; do bench bad-names bad-names 2 "$command"; done
bench ave-factors ave-factors 2 convert
for command in summary tags convert; do bench unknown-flood unknown-flood 16 "$command"; done
for command in convert summary tags; do bench empty-channels empty-channels 16 "$command"; done
for command in summary convert; do bench dates dates 16 "$command"; done

if [ "$from_disk" != 0 ] && wanted from-disk; then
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
