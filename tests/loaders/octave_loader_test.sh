#!/usr/bin/env bash
# The MATLAB/Octave loader over every loader case, run by octave-cli: the
# cases are written by write_cases.py (synthetic recordings, and real
# conversions by QUORVEL of files by FIFFGEN checked against MNE-Python),
# then run_loader_cases.m loads each, and each refusal's words are compared
# with the Python loader's; then the README's example runs as printed on the
# recording it names. It fails, never skips, without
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
# Every refusal in the same words as the Python loader's.
/usr/bin/python3 "$here/same_refusals.py" "$work" "$source_dir"
if [ "$1" = - ]; then
  exit 0
fi

# The README's first MATLAB block in its section on the loaders, with the
# tree's own folder for the one it names.
example=$(awk '/^## /{in_section=($0 == "## Loading a converted recording")}
  in_section && /^```matlab$/{n++; on=(n==1); next} /^```$/{on=0} on' "$source_dir/README.md")
if [ -z "$example" ]; then
  echo "octave_loader_test: README: no MATLAB example in the section on the loaders" >&2
  exit 1
fi
cd "$work/fixtures/readme"
octave-cli --norc --quiet --no-window-system \
  --eval "warning('off', 'Octave:shadowed-function'); ${example//\/opt\/quorvel/$source_dir}
          assert(isequal(size(rec.data), [311 25000]) && numel(meg0113) == 25000 && iscell(data.trial));
          disp('README example: ok')"
