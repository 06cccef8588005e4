#!/usr/bin/env bash
# Time and peak memory of `quorvel mesh` on files that once cost memory out of
# all proportion, and on valid meshes of two sizes, to show that the time
# grows with the file and the memory does not:
#   - one 8 MB line of blanks (a node line of empty values: refused);
#   - 38 MB of line feeds (no count on the first line: refused);
#   - a file of "0" lines whose node count asks for a MAT-file beyond the
#     output bound (refused before anything is written);
#   - valid meshes of about 50 MB and 100 MB (six values per node line, three
#     per triangle line), converted.
# Each line: the case, its size in bytes, the best wall and processor time
# (user + system) of RUNS runs, MB per processor second, the peak resident
# memory in MB and the MAT-file's size. The wall time includes writing the
# MAT-file, which on a slow disk can take longer than the reading.
#
#   bench/side_formats.sh [RUNS]     (default 3; builds a Release build in build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}

bash scripts/setup.sh >/dev/null
bash scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_WITH_GUI=OFF >/dev/null
quorvel=$PWD/build-bench/quorvel

scratch=$PWD/build-bench/side-scratch
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

# valid_mesh FILE NODES: NODES nodes of six values, twice as many triangles.
valid_mesh() {
  awk -v n="$2" 'BEGIN {
    print n
    for (i = 0; i < n; i++) printf "%.6f %.6f %.6f %.6f %.6f %.6f\n", i * 0.001, -i * 0.002, 45.678901, 0.123456, -0.654321, 0.707107
    print 2 * n
    for (i = 0; i < 2 * n; i++) printf "%d %d %d\n", i % n + 1, (i + 1) % n + 1, (i + 2) % n + 1
  }' >"$1"
}

{ echo 1; head -c 8000000 /dev/zero | tr '\0' ' '; printf '\n1\n1 2 3\n'; } >"$scratch/blanks.mesh"
head -c 38000000 /dev/zero | tr '\0' '\n' >"$scratch/linefeeds.mesh"
awk 'BEGIN { print 300000; for (i = 0; i < 300000; i++) print 0 }' >"$scratch/zeros.mesh"
valid_mesh "$scratch/valid50.mesh" 500000
valid_mesh "$scratch/valid100.mesh" 1000000

printf "%-10s %12s %8s %8s %9s %8s %12s  %s\n" case bytes "wall s" "cpu s" "MB/cpu s" "peak MB" "MAT bytes" outcome
for name in blanks linefeeds zeros valid50 valid100; do
  input=$scratch/$name.mesh
  output=$scratch/${name}_mesh.mat
  bytes=$(stat -c %s "$input")
  best_wall="" best_cpu="" peak=0
  for ((i = 1; i <= runs; i++)); do
    rm -f "$output"
    if /usr/bin/time -f "%e %U %S %M" -o "$scratch/time" "$quorvel" mesh "$input" >/dev/null 2>"$scratch/err"; then
      outcome=converted
    else
      outcome=refused
    fi
    read -r wall user sys kb <<<"$(tail -n 1 "$scratch/time")"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "$best_cpu" ] || awk -v t="$cpu" -v b="$best_cpu" 'BEGIN { exit !(t < b) }'; then best_cpu=$cpu; fi
    if [ -z "$best_wall" ] || awk -v t="$wall" -v b="$best_wall" 'BEGIN { exit !(t < b) }'; then best_wall=$wall; fi
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  mat=$([ -f "$output" ] && stat -c %s "$output" || echo -)
  printf "%-10s %12d %8s %8s %9.1f %8.1f %12s  %s\n" "$name" "$bytes" "$best_wall" "$best_cpu" \
    "$(awk -v b="$bytes" -v t="$best_cpu" 'BEGIN { print (t > 0 ? b / t / 1e6 : 0) }')" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$mat" "$outcome"
  [ "$outcome" = refused ] && sed -e 's/^quorvel: .*not converted (//' -e 's/^/    /' "$scratch/err" | cut -c 1-150
done
