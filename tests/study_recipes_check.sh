#!/usr/bin/env bash
# Runs the recipes for converting a whole study (docs/study-recipes.md) as
# printed, with this test's folders for /data/study, /scratch/study-mat and
# ~/quorvel: the workstation one (xargs -P), and the cluster one, whose sbatch
# line submits a job array to a single-node Slurm that the test starts and
# stops (tests/support/slurm_cluster.sh; it needs root). Then the task script
# alone on a list of lines saved with CRLF line ends, and on the entries it
# refuses.
#
# The study holds recordings of one name in different folders, among them
# folders named "-a" and "-b" (options to a command not told where its options
# end) and a folder whose name ends in a line feed beside one without it (which
# $(dirname ...) alone cannot tell apart); names with blanks, quotes and a line
# feed; one recording at the top, a split set (run.fif continued in run-1.fif),
# a recording cut short, which converts with a warning and exit status 1, and a
# file that is no FIFF file. Every output must equal, after its 128-byte header
# (a time and a run identifier), the output of quorvel converting the same
# recording on its own, and every conversion must end with the same status.
set -euo pipefail
shopt -s nullglob
quorvel="$1"; fiffgen="$2"; page="$3"; source_dir="$4"
source "$source_dir/tests/support/slurm_cluster.sh"
dir=$(mktemp -d)
trap 'slurm_cluster_stop; chmod -R u+w "$dir"; rm -rf "$dir"' EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "$*" >&2
  exit 1
}

# The Nth ```sh block of the page's section "Converting a whole study", for
# the study in $dir/study and the outputs in $2.
recipe() {
  awk -v want="$1" '/^## /{in_section=($0 == "## Converting a whole study")}
                    in_section && /^```sh$/{n++; on=(n == want); next} /^```$/{on=0} on' "$page" |
    sed -e "s|/data/study|$dir/study|g" -e "s|/scratch/study-mat|$2|g"
}
[ -n "$(recipe 1 x)" ] && [ -n "$(recipe 2 x)" ] || fail "$page: the two recipes for a whole study were not found"

# The folder of a path inside the study, "." for the top, set in $folder:
# printed, it would lose to $(...) the line feeds that end its name.
folder_of() {
  case $1 in */*) folder=${1%/*} ;; *) folder=. ;; esac
}

# A name as quorvel shows it in its messages.
shown() {
  local text=${1//\\/\\\\}
  text=${text//$'\n'/\\x0a}
  printf '%s' "${text//$'\r'/\\x0d}"
}

# The study, only read: each recording of its own length in seconds, so that
# the outputs of two recordings always differ.
declare -A seconds=(
  [sub01/rest.fif]=1 [sub02/rest.fif]=2 ["sub 03/eyes closed.fif"]=3 [pilot.fif]=4 [sub02/task/run1.fif]=5
  [-a/x.fif]=6 [-b/x.fif]=7 [$'sub05\n/rest.fif']=8 [sub05/rest.fif]=9
  ["o'neil/\"quoted\" run.fif"]=10 [$'sub06/two\nlines.fif']=11 [damaged/cut.fif]=12)
for recording in "${!seconds[@]}"; do
  folder_of "$recording"
  mkdir -p -- "$dir/study/$folder"
  "$fiffgen" --seconds "${seconds[$recording]}" --sfreq 100 --eeg 2 "$dir/study/$recording" >/dev/null
done
truncate -s -5000 "$dir/study/damaged/cut.fif"
mkdir -p "$dir/study/sub07" "$dir/study/sub04"
"$fiffgen" --seconds 4 --eeg 2 --split-size 2000000 "$dir/study/sub07/run.fif" >/dev/null
echo "no recording" >"$dir/study/sub04/notes.fif"
chmod -R a-w "$dir/study"
mapfile -d '' -t recordings < <(cd "$dir/study" && find . -name '*.fif' -printf '%P\0')

# Each recording converted on its own into a folder of its own: its outputs,
# the lines it writes on standard error and its exit status.
declare -A number status_of
for i in "${!recordings[@]}"; do
  recording=${recordings[i]}
  number[$recording]=$i
  mkdir -p "$dir/reference/$i"
  status_of[$recording]=0
  (cd "$dir/study" && "$quorvel" convert -v -o "$dir/reference/$i" -- "$recording") \
    >/dev/null 2>"$dir/reference/$i.err" || status_of[$recording]=$?
done
failed=$(for recording in "${!status_of[@]}"; do [ "${status_of[$recording]}" = 0 ] || echo "$recording"; done | sort)
[ "$failed" = $'damaged/cut.fif\nsub04/notes.fif' ] || fail "converted alone, these fail: $failed"
[ -e "$dir/reference/${number[sub07/run-1.fif]}/run-1.mat" ] || fail "the split set's second file gave no run-1.mat"

# same_apart_from_the_run A B: two MAT-files equal after the header, the
# conversion run their Manifests name left out (each run has its own).
same_apart_from_the_run() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import re, sys
def body(path):
    with open(path, "rb") as f:
        # The Manifest's characters are stored as 16-bit code units.
        run = '"run":"'.encode("utf-16-le")
        return re.sub(re.escape(run) + rb'(?:[^"]\0)*"\0', run, f.read()[128:])
sys.exit(0 if body(sys.argv[1]) == body(sys.argv[2]) else 1)
PY
}

# check_outputs OUT EXTRA RECORDING...: OUT holds the outputs of the
# recordings, each in its recording's folder and equal after the header to the
# output of the recording converted alone, and nothing else but the file
# EXTRA when it is named.
check_outputs() {
  local out=$1 extra=$2 recording output
  shift 2
  cmp -s <(cd "$out" && find . -type f -printf '%P\0' | sort -z) \
         <({ for recording in "$@"; do
               folder_of "$recording"
               [ "$folder" = . ] && folder="" || folder+=/
               for output in "$dir/reference/${number[$recording]}"/*; do printf '%s\0' "$folder${output##*/}"; done
             done
             [ -z "$extra" ] || printf '%s\0' "$extra"; } | sort -z) ||
    fail "$out holds: $(cd "$out" && find . -type f -printf '%P,' | tr '\n' '|')"
  for recording in "$@"; do
    folder_of "$recording"
    for output in "$dir/reference/${number[$recording]}"/*; do
      same_apart_from_the_run "$output" "$out/$folder/${output##*/}" ||
        fail "$out/$(shown "$folder/${output##*/}") is not what $(shown "$recording") converted alone gives"
    done
  done
}

# Each output of a recording named as written into its folder under $2 in
# the log $1, as quorvel names it ("$2/." for the top).
check_written() {
  local log=$1 out=$2 recording=$3 output
  folder_of "$recording"
  for output in "$dir/reference/${number[$recording]}"/*; do
    grep -qxF "quorvel: $(shown "$recording"): wrote $(shown "$out/$folder/${output##*/}")" "$log" ||
      fail "$log does not name the output ${output##*/} of $(shown "$recording"): $(cat "$log")"
  done
}

mkdir -p "$dir/bin" "$dir/home"
ln -s "$quorvel" "$dir/bin/quorvel"
ln -s "$source_dir" "$dir/home/quorvel"
export HOME="$dir/home"
export PATH="$dir/bin:$PATH"
task_script="$source_dir/scripts/slurm_convert_task.sh"

# The workstation: every line the conversions alone wrote on standard error,
# with the outputs named in their folders, and xargs's status for the failures.
out="$dir/workstation"
status=0
bash -c "$(recipe 1 "$out")" || status=$?
[ "$status" = 123 ] || fail "workstation recipe: xargs status $status, not 123 for the recordings that fail"
check_outputs "$out" convert.log "${recordings[@]}"
for recording in "${recordings[@]}"; do
  check_written "$out/convert.log" "$out" "$recording"
done
grep -q "^quorvel: sub04/notes.fif: not converted (not a FIFF file" "$out/convert.log" ||
  fail "convert.log does not name the file that is no recording: $(cat "$out/convert.log")"
[ "$(wc -l <"$out/convert.log")" = "$(cat "$dir"/reference/*.err | wc -l)" ] || fail "convert.log: $(cat "$out/convert.log")"
echo "recipe, a study on one workstation: ok"

# The cluster: the page's sbatch line submits the array to a Slurm of this
# test's own; each task ends as the recording's conversion alone did, in the
# controller's memory and in the job-completion log alike.
started=$SECONDS
chmod 711 "$dir"
slurm_cluster_start "$dir/slurm"
echo "a single-node Slurm: started in $((SECONDS - started)) s"
out="$dir/cluster"
submitted=$(bash -c "$(recipe 2 "$out")") || fail "cluster recipe: sbatch failed: $submitted"
[[ $submitted =~ ^"Submitted batch job "([0-9]+)$ ]] || fail "cluster recipe: sbatch said: $submitted"
job=${BASH_REMATCH[1]}
for _ in $(seq 3000); do
  [ -z "$(squeue -h -j "$job" -o %i)" ] && break
  sleep 0.1
done
[ -z "$(squeue -h -j "$job" -o %i)" ] || fail "job $job still queued after 300 s: $(squeue -j "$job")"
echo "recipe, the job array on Slurm: ran in $((SECONDS - started)) s"
check_outputs "$out" "" "${recordings[@]}"
list="$HOME/study-recordings.list"
mapfile -d '' -t entries <"$list"
[ ${#entries[@]} = ${#recordings[@]} ] || fail "the list: $(shown "${entries[*]}")"
scontrol show job -o "$job" >"$dir/job-records.txt"
for task in $(seq 1 ${#entries[@]}); do
  recording=${entries[task - 1]}
  want="JobState=COMPLETED ExitCode=0:0"
  [ "${status_of[$recording]}" = 0 ] || want="JobState=FAILED ExitCode=${status_of[$recording]}:0"
  for records in "$dir/job-records.txt" "$dir/slurm/job-completions.txt"; do
    got=$(grep -E "ArrayJobId=$job ArrayTaskId=$task( |$)" "$records" | grep -oE '\b(JobState|ExitCode)=[^ ]*' |
            tr '\n' ' ')
    [ "$got" = "$want " ] || fail "task $task ($(shown "$recording")) in ${records##*/}: $got, not $want"
  done
  check_written "$HOME/quorvel-${job}_$task.log" "$out" "$recording"
done
echo "recipe, a study as a Slurm job array: ok"
slurm_cluster_stop

# A list of lines saved with CRLF line ends, of the names a line can hold:
# each task converts its recording as from the NUL-separated list.
crlf="$dir/crlf-list.txt"
on_lines=()
for recording in "${recordings[@]}"; do
  [[ $recording == *$'\n'* ]] || [ "${status_of[$recording]}" != 0 ] || on_lines+=("$recording")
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
$((${#recordings[@]} + 1))|$HOME/study-recordings.list|has no entry $((${#recordings[@]} + 1)): it names ${#recordings[@]}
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
