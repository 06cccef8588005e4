#!/usr/bin/env bash
# Compares what two builds make of the same inputs: every MAT-file, BMP
# image, summary, tag listing and MAT-file inspection, byte for byte (the
# creation time in a MAT-file's 116-byte header text masked).
#
#   tools/compare_outputs.sh [--ignore-last NAME] REFERENCE
#
# REFERENCE is a commit: the build to compare with. With --ignore-last NAME, a
# MAT-file's last variable is left out of the comparison when it is named NAME
# (a variable this tree adds after all others, say): the files must be the
# same without it.
#
# The inputs: every FIFF, dipole, mesh, montage and MAT-file the tests leave in
# their folders (collected by running this tree's tests with
# QUORVEL_KEEP_FIXTURES), and fiffgen recordings (one split at 20 MB). The
# reference is built from git into build-ref; this tree into build-compare.
# Prints one line per input whose outputs differ, and a count at the end;
# standard error differences are listed separately (messages may change
# where outputs may not). Exit status 1 when an output differs.
set -euo pipefail
cd "$(dirname "$0")/.."
ignore_last=""
if [ $# -eq 3 ] && [ "$1" = --ignore-last ]; then
  ignore_last=$2
  shift 2
fi
if [ $# -ne 1 ]; then
  echo "usage: tools/compare_outputs.sh [--ignore-last NAME] REFERENCE   (the commit whose build this tree is compared with)" >&2
  exit 2
fi
ref=$1
root=$PWD
work=$root/build-compare-work
rm -rf "$work"
mkdir -p "$work/inputs"

bash scripts/setup.sh >/dev/null

# The reference, built once per commit, kept beside the repository's main
# checkout so that every checkout of it finds the build.
ref_hash=$(git rev-parse "$ref")
refs=$(dirname "$(git rev-parse --path-format=absolute --git-common-dir)")/build-ref
if [ ! -x "$refs/bin-$ref_hash/quorvel" ]; then
  rm -rf "$refs/src"
  git worktree prune
  git worktree add --detach "$refs/src" "$ref_hash" >/dev/null
  bash "$refs/src/scripts/build.sh" "$refs/build" -DCMAKE_BUILD_TYPE=Release \
    -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_WITH_GUI=OFF >/dev/null
  mkdir -p "$refs/bin-$ref_hash"
  cp "$refs/build/quorvel" "$refs/bin-$ref_hash/"
  git worktree remove --force "$refs/src"
fi
old=$refs/bin-$ref_hash/quorvel

# This tree, with its tests (they leave the fixtures).
bash scripts/build.sh build-compare -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WITH_GUI=OFF >/dev/null
new=$root/build-compare/quorvel
QUORVEL_KEEP_FIXTURES=$work/inputs ctest --test-dir build-compare -j "$(nproc)" -E 'e2e|window|readme' \
  >/dev/null 2>&1 || true
build-compare/fiffgen --seconds 3 --sfreq 250 "$work/inputs/gen_small.fif" >/dev/null
build-compare/fiffgen --seconds 3 --sfreq 250 --eeg 0 "$work/inputs/gen_noeeg.fif" >/dev/null
build-compare/fiffgen --bytes 25000000 "$work/inputs/gen_split.fif" >/dev/null

# run BINARY SIDE INPUT TAG ARGS...: the command on a fresh copy of INPUT in
# $work/SIDE/INPUT.TAG; standard output and error beside the outputs.
run() {
  local bin=$1 side=$2 input=$3 tag=$4
  shift 4
  local dir=$work/$side/$(basename "$input").$tag
  mkdir -p "$dir/files"
  cp "$input" "$dir/files/"
  (cd "$dir/files" && timeout 60 "$bin" "$@" "$(basename "$input")" >"$dir/stdout" 2>"$dir/stderr"; echo $? >"$dir/status") || true
}

# masked FILE: the file with bytes 0..115 of a MAT-file zeroed, and without
# its last element when that is a variable named $ignore_last.
masked() {
  case "$1" in
    *.mat)
      head -c 116 /dev/zero
      if [ -n "$ignore_last" ]; then
        /usr/bin/python3 - "$1" "$ignore_last" <<'PY'
import struct, sys
path, name = sys.argv[1], sys.argv[2].encode()
with open(path, "rb") as f:
    f.seek(0, 2)
    size = f.tell()
    at, last = 128, None
    while at + 8 <= size:
        f.seek(at)
        kind, length = struct.unpack("<II", f.read(8))
        last, at = at, at + 8 + length
    end = size
    if last is not None:
        f.seek(last)
        head = f.read(48)
        # A 2-D matrix element: its name's tag at byte 40, the name after it
        # (a short one padded with "_").
        if len(head) == 48 and struct.unpack("<I", head[:4])[0] == 14:
            name_bytes = struct.unpack("<I", head[44:48])[0]
            if f.read(min(name_bytes, 64)).rstrip(b"_") == name.rstrip(b"_"):
                end = last
    f.seek(116)
    left = end - 116
    while left > 0:
        piece = f.read(min(left, 1 << 20))
        sys.stdout.buffer.write(piece)
        left -= len(piece)
PY
      else
        tail -c +117 "$1"
      fi
      ;;
    *) cat "$1" ;;
  esac
}

# The commands run on an input, one per line: a tag naming the run, then the
# command's words (the input is added last).
commands() {
  case "$1" in
    *.fif) printf '%s\n' "summary summary" "tags tags" "convert convert" "split convert --max-size 20" \
             "disk convert --from-disk" "images images" ;;
    *.bdip) printf '%s\n' "dipoles dipoles" "convert convert" ;;
    *.mesh) printf '%s\n' "mesh mesh" ;;
    *.mtg) printf '%s\n' "convert convert" ;;
    *.mat) printf '%s\n' "mat mat" ;;
  esac
}

# compare_input INPUT: runs both builds on the input and prints one line per
# run whose outputs differ ("DIFFERS ...") or whose standard error alone does.
compare_input() {
  local input=$1 tag words a b problem f name
  local -a args
  while read -r tag words; do
    read -r -a args <<<"$words"
    run "$old" old "$input" "$tag" "${args[@]}"
    run "$new" new "$input" "$tag" "${args[@]}"
    a=$work/old/$(basename "$input").$tag
    b=$work/new/$(basename "$input").$tag
    problem=""
    cmp -s "$a/stdout" "$b/stdout" || problem+=" stdout"
    cmp -s "$a/status" "$b/status" || problem+=" status($(cat "$a/status")->$(cat "$b/status"))"
    if [ "$(cd "$a/files" && ls)" != "$(cd "$b/files" && ls)" ]; then
      problem+=" files($(cd "$a/files" && ls | tr '\n' ' ')-> $(cd "$b/files" && ls | tr '\n' ' '))"
    else
      for f in "$a"/files/*; do
        name=$(basename "$f")
        cmp -s <(masked "$f") <(masked "$b/files/$name") || problem+=" $name"
      done
    fi
    if [ -n "$problem" ]; then
      echo "DIFFERS $(basename "$input") [$tag]:$problem"
    elif ! cmp -s "$a/stderr" "$b/stderr"; then
      echo "stderr  $(basename "$input") [$tag]"
    fi
  done < <(commands "$input")
}
export -f compare_input run masked commands
export old new work ignore_last

inputs=$(find "$work/inputs" -type f | wc -l)
find "$work/inputs" -type f -print0 | xargs -0 -n 1 -P "$(nproc)" bash -c 'compare_input "$1"' _ | sort >"$work/report"
cat "$work/report"
differ=$(grep -c '^DIFFERS' "$work/report" || true)
stderr_differ=$(grep -c '^stderr' "$work/report" || true)
echo "$inputs inputs; $differ runs with different outputs; $stderr_differ with different standard error only"
echo "(runs kept in $work)"
[ "$differ" -eq 0 ]
