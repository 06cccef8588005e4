#!/usr/bin/env bash
# One task of a Slurm job array that converts a whole study, one recording a task:
#
#   slurm_convert_task.sh LIST OUTPUT_ROOT
#
# LIST holds one recording a line, its path relative to the folder the job runs
# in (sbatch --chdir), as `find . -name '*.fif'` run there gives them. Task N
# (SLURM_ARRAY_TASK_ID, counted from 1) converts line N into the same folder
# under OUTPUT_ROOT, so that recordings of one name in different folders never
# share an output. The exit status is quorvel's (1: the recording could not be
# converted, or its conversion gave a warning), or 2 for a task this script
# cannot run. quorvel is taken from QUORVEL, else from the PATH.
#SBATCH --job-name=quorvel-convert
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail

fail() {
  echo "slurm_convert_task.sh: $*" >&2
  exit 2
}

[ $# -eq 2 ] || fail "usage: slurm_convert_task.sh LIST OUTPUT_ROOT"
list=$1
output_root=$2
task=${SLURM_ARRAY_TASK_ID:-}
[[ $task =~ ^[1-9][0-9]*$ ]] || fail "SLURM_ARRAY_TASK_ID is \"$task\", not a line number (run it as sbatch --array=1-N)"
[ -r "$list" ] || fail "cannot read the list $list"

recording=$(sed -n "${task}{p;q}" "$list")
[ -n "$recording" ] || fail "$list has no line $task"
# Mirrored under the output root, a path must stay inside it.
case "/$recording/" in
  //* | */../*) fail "line $task of $list, $recording, is not a path inside the folder the job runs in" ;;
esac

folder=$(dirname -- "$recording")
mkdir -p -- "$output_root/$folder"
exec "${QUORVEL:-quorvel}" convert -v -o "$output_root/$folder" -- "$recording"
