#!/usr/bin/env bash
# Runs the README's recipes for converting a whole study as printed, with this
# test's folders for /data/study and /scratch/study-mat: the workstation one
# (xargs -P) and the cluster one, whose sbatch line runs against a stand-in for
# sbatch that runs scripts/slurm_convert_task.sh once for each task of the
# array, SLURM_ARRAY_TASK_ID set to the task's number. Then the task script on
# a list of lines saved with CRLF line ends, and on the entries it refuses.
#
# The study holds recordings of one name in different folders, among them
# folders named "-a" and "-b" (options to a command not told where its options
# end) and a folder whose name ends in a line feed beside one without it (which
# $(dirname ...) alone cannot tell apart); names with blanks, quotes and a line
# feed; one recording at the top and one file that is no FIFF file. Every
# MAT-file is read back with scipy.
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
declare -A seconds=(
  [sub01/rest.fif]=1 [sub02/rest.fif]=2 ["sub 03/eyes closed.fif"]=3 [pilot.fif]=4 [sub02/task/run1.fif]=5
  [-a/x.fif]=6 [-b/x.fif]=7 [$'sub05\n/rest.fif']=8 [sub05/rest.fif]=9
  ["o'neil/\"quoted\" run.fif"]=10 [$'sub06/two\nlines.fif']=11)
# The folder of a path inside the study, "." for the top, set in $folder:
# printed, it would lose to $(...) the line feeds that end its name.
folder_of() {
  case $1 in */*) folder=${1%/*} ;; *) folder=. ;; esac
}
for recording in "${!seconds[@]}"; do
  folder_of "$recording"
  mkdir -p -- "$dir/study/$folder"
  "$fiffgen" --seconds "${seconds[$recording]}" --sfreq 100 --eeg 2 "$dir/study/$recording" >/dev/null
done
mkdir -p "$dir/study/sub04"
echo "no recording" >"$dir/study/sub04/notes.fif"
chmod -R a-w "$dir/study"

mkdir -p "$dir/bin" "$dir/home"
ln -s "$quorvel" "$dir/bin/quorvel"
ln -s "$source_dir" "$dir/home/quorvel"
export HOME="$dir/home"
export PATH="$dir/bin:$PATH"
task_script="$source_dir/scripts/slurm_convert_task.sh"

# A name as quorvel shows it in its messages.
shown() {
  local text=${1//\\/\\\\}
  text=${text//$'\n'/\\x0a}
  printf '%s' "${text//$'\r'/\\x0d}"
}

# The MAT-file that quorvel names for a recording converted into its folder
# under $1 ("$1/." for the top), as shown.
written() {
  local folder name=${2##*/}
  folder_of "$2"
  shown "$1/$folder/${name%.fif}.mat"
}

# check_outputs OUT EXTRA RECORDING...: OUT holds each recording's MAT-file in
# the recording's folder, holding the recording's seconds, and nothing else but
# the file EXTRA when it is named.
check_outputs() {
  local out=$1 extra=$2 recording
  shift 2
  cmp -s <(cd "$out" && find . -type f -printf '%P\0' | sort -z) \
         <({ for recording in "$@"; do printf '%s\0' "${recording%.fif}.mat"; done
             [ -z "$extra" ] || printf '%s\0' "$extra"; } | sort -z) ||
    fail "$out holds: $(cd "$out" && find . -type f -printf '%P,' | tr '\n' '|')"
  for recording in "$@"; do printf '%s\0%s\0' "$out/${recording%.fif}.mat" "${seconds[$recording]}"; done |
    /usr/bin/python3 -c '
import sys
from scipy.io import loadmat
fields = sys.stdin.buffer.read().split(b"\0")[:-1]
for name, seconds in zip(fields[::2], fields[1::2]):
    raw = loadmat(name.decode())["raw_data"]
    assert raw.shape == (306 + 2 + 1, 100 * int(seconds)), (name, raw.shape)
'
}

# The workstation: every conversion named in the log, the one that failed
# too, and xargs's status for it.
out="$dir/workstation"
status=0
bash -c "$(recipe 1 "$out")" || status=$?
[ "$status" = 123 ] || fail "workstation recipe: xargs status $status, not 123 for the file that is no recording"
check_outputs "$out" convert.log "${!seconds[@]}"
for recording in "${!seconds[@]}"; do
  grep -qxF "quorvel: $(shown "$recording"): wrote $(written "$out" "$recording")" "$out/convert.log" ||
    fail "convert.log does not name the MAT-file of $(shown "$recording"): $(cat "$out/convert.log")"
done
grep -q "^quorvel: sub04/notes.fif: not converted (not a FIFF file" "$out/convert.log" ||
  fail "convert.log does not name the file that is no recording: $(cat "$out/convert.log")"
[ "$(wc -l <"$out/convert.log")" = $((${#seconds[@]} + 1)) ] || fail "convert.log: $(cat "$out/convert.log")"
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
check_outputs "$out" "" "${!seconds[@]}"
list="$HOME/study-recordings.list"
mapfile -d '' -t entries <"$list"
[ ${#entries[@]} = $((${#seconds[@]} + 1)) ] || fail "the list: $(shown "${entries[*]}")"
for task in $(seq 1 ${#entries[@]}); do
  recording=${entries[task - 1]}
  want=0
  [ "$recording" = sub04/notes.fif ] && want=1
  grep -qx "$task $want" "$HOME/task-statuses" || fail "task $task ($(shown "$recording")): $(cat "$HOME/task-statuses")"
  [ "$want" = 1 ] || grep -qxF "quorvel: $(shown "$recording"): wrote $(written "$out" "$recording")" "$HOME/quorvel-42_$task.log" ||
    fail "task $task's log: $(cat "$HOME/quorvel-42_$task.log")"
done
echo "README recipe, a study as a Slurm job array: ok"

# A list of lines saved with CRLF line ends, of the names a line can hold:
# each task converts its recording as from the NUL-separated list.
crlf="$dir/crlf-list.txt"
on_lines=()
for recording in "${!seconds[@]}"; do
  [[ $recording == *$'\n'* ]] || on_lines+=("$recording")
done
printf '%s\r\n' "${on_lines[@]}" >"$crlf"
out="$dir/crlf"
for task in $(seq 1 ${#on_lines[@]}); do
  (cd "$dir/study" && SLURM_ARRAY_TASK_ID=$task bash "$task_script" "$crlf" "$out") >/dev/null 2>"$dir/why" ||
    fail "task $task of a list with CRLF line ends: $(cat "$dir/why")"
done
check_outputs "$out" "" "${on_lines[@]}"
echo "the Slurm task script, a list with CRLF line ends: ok"

# Tasks the script cannot run end with status 2 and say why, making nothing.
printf '%s\n' "/abs/olute.fif" "../outside.fif" "sub01/../../outside.fif" >"$dir/bad-list.txt"
printf '%s\r\n' sub01/rest.fif "" missing.fif >"$dir/bad-crlf-list.txt"
printf '%s\0' sub01/rest.fif $'gone\r.fif' >"$dir/bad-nul-list"
while IFS='|' read -r task list says; do
  status=0
  (cd "$dir/study" && SLURM_ARRAY_TASK_ID=$task bash "$task_script" "$list" "$dir/refused") 2>"$dir/why" || status=$?
  [ "$status" = 2 ] && grep -qF "$says" "$dir/why" || fail "task \"$task\" of $list: status $status, $(cat "$dir/why")"
  [ ! -e "$dir/refused" ] || fail "task \"$task\" of $list made $dir/refused"
done <<EOF
13|$HOME/study-recordings.list|has no entry 13: it names 12
0|$HOME/study-recordings.list|not an entry number
|$HOME/study-recordings.list|not an entry number
1|$dir/no-list.txt|cannot read the list
1|$dir/bad-list.txt|is not a path inside
2|$dir/bad-list.txt|is not a path inside
3|$dir/bad-list.txt|is not a path inside
2|$dir/bad-crlf-list.txt|entry 2 of $dir/bad-crlf-list.txt is empty
3|$dir/bad-crlf-list.txt|missing.fif, is no file in $dir/study
4|$dir/bad-crlf-list.txt|has no entry 4: it names 3
2|$dir/bad-nul-list|gone\x0d.fif, is no file in
EOF
echo "the Slurm task script, tasks it cannot run: refused"
