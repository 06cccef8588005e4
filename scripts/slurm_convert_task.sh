#!/usr/bin/env bash
# One task of a Slurm job array that converts a whole study, one recording a task:
#
#   slurm_convert_task.sh LIST OUTPUT_ROOT
#
# LIST names the recordings by their paths relative to the folder the job runs
# in (sbatch --chdir), each ended by a NUL byte, as `find . -name '*.fif'
# -printf '%P\0'` run there gives them, or one a line. A list that holds a NUL
# byte is read as NUL-separated, any other as lines: only NUL-separated names
# may hold a line feed, and in a list of lines a carriage return before the
# line end is no part of the name (a list saved with CRLF line ends). Task N
# (SLURM_ARRAY_TASK_ID, counted from 1) converts entry N into the same folder
# under OUTPUT_ROOT, so that recordings of one name in different folders never
# share an output. The exit status is quorvel's (1: the recording could not be
# converted, or its conversion gave a warning), or 2 for a task this script
# cannot run, which writes nothing. quorvel is taken from QUORVEL, else from
# the PATH.
#SBATCH --job-name=quorvel-convert
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail

fail() {
  echo "slurm_convert_task.sh: $*" >&2
  exit 2
}

# A name as quorvel shows it: control characters as \xHH, so that a carriage
# return or line feed in a name is seen and the message stays one line.
shown() {
  local text=${1//\\/\\\\} code hex char
  for code in {1..31} 127; do
    printf -v hex '%02x' "$code"
    printf -v char "\\x$hex"
    text=${text//"$char"/\\x$hex}
  done
  printf '%s' "$text"
}

[ $# -eq 2 ] || fail "usage: slurm_convert_task.sh LIST OUTPUT_ROOT"
list=$1
output_root=$2
task=${SLURM_ARRAY_TASK_ID:-}
[[ $task =~ ^[1-9][0-9]{0,8}$ ]] || fail "SLURM_ARRAY_TASK_ID is \"$task\", not an entry number (run it as sbatch --array=1-N)"
[ -r "$list" ] || fail "cannot read the list $list"

if [ "$(tr -cd '\0' <"$list" | wc -c)" -gt 0 ]; then
  entries=$(sed -z -n '$=' "$list")
  IFS= read -r -d '' recording < <(sed -z -n "${task}{p;q}" "$list") || true
else
  entries=$(sed -n '$=' "$list")
  IFS= read -r recording < <(sed -n "${task}{p;q}" "$list") || true
  recording=${recording%$'\r'}
fi
[ "$task" -le "${entries:-0}" ] || fail "$list has no entry $task: it names ${entries:-0}"
[ -n "$recording" ] || fail "entry $task of $list is empty"
where="entry $task of $list, $(shown "$recording"),"
# Mirrored under the output root, a path must stay inside it.
case "/$recording/" in
  //* | */../*) fail "$where is not a path inside the folder the job runs in" ;;
esac
[ -f "$recording" ] || fail "$where is no file in $(shown "$PWD")"

# The slash keeps line feeds that end a folder's name, which $(...) drops.
folder=$(dirname -- "$recording" && echo /)
folder=${folder%?/}
mkdir -p -- "$output_root/$folder"
exec "${QUORVEL:-quorvel}" convert -v -o "$output_root/$folder" -- "$recording"
