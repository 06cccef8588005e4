#!/usr/bin/env bash
# Runs the README's recipes for converting a whole study as printed, with this
# test's folders for /data/study and /scratch/study-mat: the workstation one
# (xargs -P) and the cluster one, whose sbatch line runs against a stand-in for
# sbatch that runs scripts/slurm_convert_task.sh once for each task of the
# array, SLURM_ARRAY_TASK_ID set to the task's number. The study holds two
# recordings of one name in different folders, names with blanks, one at the
# top and one that is no FIFF file; every MAT-file is read back with scipy.
set -euo pipefail
quorvel="$1"; fiffgen="$2"; readme="$3"; source_dir="$4"
dir=$(mktemp -d)
trap 'chmod -R u+w "$dir"; rm -rf "$dir"' EXIT

fail() {
  echo "$*" >&2
  exit 1
}

# The Nth ```sh block of the README's section "Converting a whole study", for
# the study in $dir/study and the outputs in $2.
recipe() {
  awk -v want="$1" '/^## /{in_section=($0 == "## Converting a whole study")}
                    in_section && /^```sh$/{n++; on=(n == want); next} /^```$/{on=0} on' "$readme" |
    sed -e "s|/data/study|$dir/study|g" -e "s|/scratch/study-mat|$2|g"
}
[ -n "$(recipe 1 x)" ] && [ -n "$(recipe 2 x)" ] || fail "README: the two recipes for a whole study were not found"

# The study, only read: each recording of its own length in seconds, so that
# each MAT-file shows which recording it came from.
declare -A seconds=([sub01/rest.fif]=1 [sub02/rest.fif]=2 ["sub 03/eyes closed.fif"]=3 [pilot.fif]=4
                    [sub02/task/run1.fif]=5)
for recording in "${!seconds[@]}"; do
  mkdir -p "$dir/study/$(dirname "$recording")"
  "$fiffgen" --seconds "${seconds[$recording]}" --eeg 2 "$dir/study/$recording" >/dev/null
done
mkdir -p "$dir/study/sub04"
echo "no recording" >"$dir/study/sub04/notes.fif"
chmod -R a-w "$dir/study"

mkdir -p "$dir/bin" "$dir/home"
ln -s "$quorvel" "$dir/bin/quorvel"
ln -s "$source_dir" "$dir/home/quorvel"
export HOME="$dir/home"
export PATH="$dir/bin:$PATH"

# Every recording's MAT-file under out, in the recording's folder, holds the
# recording's seconds; nothing else is there but the log named.
check_outputs() {
  local out=$1; shift
  local expected
  expected=$(for recording in "${!seconds[@]}"; do echo "${recording%.fif}.mat"; done
             for extra in "$@"; do echo "$extra"; done)
  [ "$(cd "$out" && find . -type f -printf '%P\n' | sort)" = "$(sort <<<"$expected")" ] ||
    fail "$out holds: $(cd "$out" && find . -type f -printf '%P\n' | sort | tr '\n' ',')"
  for recording in "${!seconds[@]}"; do
    /usr/bin/python3 - "$out/${recording%.fif}.mat" "${seconds[$recording]}" <<'PY'
import sys
from scipy.io import loadmat
raw = loadmat(sys.argv[1])["raw_data"]
assert raw.shape == (306 + 2 + 1, 1000 * int(sys.argv[2])), (sys.argv[1], raw.shape)
PY
  done
}

# The workstation: every conversion named in the log, the one that failed
# too, and xargs's status for it.
out="$dir/workstation"
status=0
bash -c "$(recipe 1 "$out")" || status=$?
[ "$status" = 123 ] || fail "workstation recipe: xargs status $status, not 123 for the file that is no recording"
check_outputs "$out" convert.log
# Named as quorvel names it: in the folder given to -o, "$out/." for the top.
written() { echo "$1/$(dirname "$2")/$(basename "$2" .fif).mat"; }
for recording in "${!seconds[@]}"; do
  grep -qxF "quorvel: $recording: wrote $(written "$out" "$recording")" "$out/convert.log" ||
    fail "convert.log does not name ${recording%.fif}.mat: $(cat "$out/convert.log")"
done
grep -q "^quorvel: sub04/notes.fif: not converted (not a FIFF file" "$out/convert.log" ||
  fail "convert.log does not name the file that is no recording: $(cat "$out/convert.log")"
[ "$(wc -l <"$out/convert.log")" = 6 ] || fail "convert.log: $(cat "$out/convert.log")"
echo "README recipe, a study on one workstation: ok"

# A stand-in for sbatch: the options the README gives, then each task of the
# array in turn, in the job's folder, its output in the named log.
cat >"$dir/bin/sbatch" <<'SH'
#!/usr/bin/env bash
set -euo pipefail
array=""; chdir=$PWD; output="slurm-%A_%a.out"
while [[ $1 == --* ]]; do
  case $1 in
    --array=*) array=${1#--array=} ;;
    --chdir=*) chdir=${1#--chdir=} ;;
    --output=*) output=${1#--output=} ;;
    *) echo "sbatch stand-in: no option $1" >&2; exit 2 ;;
  esac
  shift
done
[[ $array =~ ^1-[0-9]+$ ]] || { echo "sbatch stand-in: --array=$array" >&2; exit 2; }
script=$1; shift
for task in $(seq 1 "${array#1-}"); do
  log=${output//%A/42}; log=${log//%a/$task}
  status=0
  (cd "$chdir" && SLURM_ARRAY_JOB_ID=42 SLURM_ARRAY_TASK_ID=$task bash "$script" "$@") >"$log" 2>&1 || status=$?
  echo "$task $status" >>"$HOME/task-statuses"
done
echo "Submitted batch job 42"
SH
chmod +x "$dir/bin/sbatch"

out="$dir/cluster"
bash -c "$(recipe 2 "$out")" >/dev/null || fail "cluster recipe: sbatch failed"
check_outputs "$out"
list="$HOME/study-recordings.txt"
[ "$(wc -l <"$list")" = 6 ] || fail "the list: $(cat "$list")"
for task in $(seq 1 6); do
  recording=$(sed -n "${task}p" "$list")
  want=0
  [ "$recording" = sub04/notes.fif ] && want=1
  grep -qx "$task $want" "$HOME/task-statuses" || fail "task $task ($recording): $(cat "$HOME/task-statuses")"
  [ "$want" = 1 ] || grep -qxF "quorvel: $recording: wrote $(written "$out" "$recording")" "$HOME/quorvel-42_$task.log" ||
    fail "task $task's log: $(cat "$HOME/quorvel-42_$task.log")"
done
echo "README recipe, a study as a Slurm job array: ok"

# Tasks the script cannot run end with status 2 and say why, writing nothing.
task_script="$source_dir/scripts/slurm_convert_task.sh"
printf '%s\n' "/abs/olute.fif" "../outside.fif" "sub01/../../outside.fif" >"$dir/bad-list.txt"
while IFS='|' read -r task list says; do
  status=0
  (cd "$dir/study" && SLURM_ARRAY_TASK_ID=$task bash "$task_script" "$list" "$dir/refused") 2>"$dir/why" || status=$?
  [ "$status" = 2 ] && grep -qF "$says" "$dir/why" || fail "task \"$task\" of $list: status $status, $(cat "$dir/why")"
  [ ! -e "$dir/refused" ] || fail "task \"$task\" of $list wrote $dir/refused"
done <<EOF
7|$HOME/study-recordings.txt|has no line 7
0|$HOME/study-recordings.txt|not a line number
|$HOME/study-recordings.txt|not a line number
1|$dir/no-list.txt|cannot read the list
1|$dir/bad-list.txt|is not a path inside
2|$dir/bad-list.txt|is not a path inside
3|$dir/bad-list.txt|is not a path inside
EOF
echo "the Slurm task script, tasks it cannot run: refused"
