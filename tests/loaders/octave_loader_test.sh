#!/usr/bin/env bash
# The MATLAB/Octave loader over every loader case, run by octave-cli: the
# cases are written by write_cases.py (synthetic recordings, and real
# conversions by QUORVEL of files by FIFFGEN checked against MNE-Python),
# then run_loader_cases.m loads each. It fails, never skips, without
# octave-cli, scipy or MNE-Python.
#
#   octave_loader_test.sh QUORVEL FIFFGEN SOURCE_DIR     ("-" "-": synthetic cases only)
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 QUORVEL FIFFGEN SOURCE_DIR" >&2
  exit 2
fi
if ! command -v octave-cli >/dev/null 2>&1; then
  echo "octave_loader_test: octave-cli is needed (scripts/setup.sh installs the Debian package octave)" >&2
  exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
programs=()
if [ "$1" != - ]; then
  programs=("$1" "$2")
fi
/usr/bin/python3 "$here/write_cases.py" "$work" "${programs[@]}"
octave-cli --norc --quiet --no-window-system \
  --eval "warning('off', 'Octave:shadowed-function'); addpath('$source_dir/matlab'); addpath('$here'); run_loader_cases('$work')"
