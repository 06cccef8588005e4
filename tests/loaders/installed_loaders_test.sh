#!/usr/bin/env bash
# The loaders as cmake --install lays them out: installed under a scratch
# prefix, a recording converted into numbered parts loads in Octave from
# PREFIX/share/quorvel/matlab and in Python from
# PREFIX/lib/python3/dist-packages, each from the installed copy (not the
# source tree), with every sample of the recording, the same in both.
#
#   installed_loaders_test.sh BUILD_DIR FIFFGEN
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR FIFFGEN" >&2
  exit 2
fi
build=$1
fiffgen=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
test -f "$prefix/share/quorvel/matlab/+quorvel/load.m" || { cat "$work/install.log"; echo "no MATLAB loader" >&2; exit 1; }
test -f "$prefix/lib/python3/dist-packages/quorvel/__init__.py" || { echo "no Python package" >&2; exit 1; }
if find "$prefix" -name '*.pyc' -o -name __pycache__ | grep -q .; then
  echo "the installation holds compiled Python files" >&2
  exit 1
fi

"$fiffgen" --bytes 45000000 --eeg 4 --skip 2 "$work/rec_raw.fif" >/dev/null
"$prefix/bin/quorvel" convert --max-size 20 "$work/rec_raw.fif" >/dev/null
parts=$(ls "$work"/rec_raw_*.mat | wc -l)
[ "$parts" -gt 1 ] || { echo "expected numbered parts, found $parts" >&2; exit 1; }

cd "$work"
octave-cli --norc --quiet --no-window-system --eval "
  warning('off', 'Octave:shadowed-function'); addpath('$prefix/share/quorvel/matlab');
  where = which('quorvel.load');
  if isempty(strfind(where, '$prefix/')), error('loaded from %s', where); end
  rec = quorvel.load('rec_raw.fif');
  fid = fopen('octave.txt', 'w'); fprintf(fid, '%d %d %.17g %d\n', size(rec.data), sum(rec.data(:)), rec.first_sample); fclose(fid);"
PYTHONPATH="$prefix/lib/python3/dist-packages" /usr/bin/python3 -B -c "
import quorvel
assert quorvel.__file__.startswith('$prefix/'), quorvel.__file__
rec = quorvel.load('rec_raw.fif')
print('%d %d %.17g %d' % (rec.data.shape + (rec.data.sum(), rec.first_sample)), file=open('python.txt', 'w'))"
# The whole recording: every sample of every part, in both.
columns=$(/usr/bin/python3 -c "
import glob, scipy.io
print(sum(s[1] for f in glob.glob('rec_raw_*.mat') for n, s, _ in scipy.io.whosmat(f) if n == 'raw_data'))")
read -r _ octave_columns octave_sum _ <octave.txt
read -r _ python_columns python_sum _ <python.txt
[ "$octave_columns" = "$columns" ] && [ "$python_columns" = "$columns" ] || {
  echo "columns: octave $octave_columns, python $python_columns, the parts hold $columns" >&2; exit 1; }
/usr/bin/python3 -c "
import math, sys
a, b = float(sys.argv[1]), float(sys.argv[2])
sys.exit(0 if math.isclose(a, b, rel_tol=1e-9) else 'sums differ: %r %r' % (a, b))" "$octave_sum" "$python_sum"
echo "installed loaders: $parts parts, $columns columns, in Octave and Python"
