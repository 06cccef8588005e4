#!/usr/bin/env bash
# The Debian package as a user installs it: apt-get installs it (and what it
# depends on), the installed quorvel converts a recording into numbered
# parts, the installed loaders load it in Octave and in Python (the Python
# one imported as root, so that Python may leave byte-compiled files), the
# manual page and the completion are where man and bash look; then apt-get
# purge leaves none of its files and none of its folders behind. Needs root;
# refuses to run where a quorvel package is installed already.
#
#   deb_test.sh PACKAGE.deb FIFFGEN
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 PACKAGE.deb FIFFGEN" >&2
  exit 2
fi
[ -f "$1" ] || { echo "deb_test: no package file $1" >&2; exit 1; }
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
fiffgen=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
if [ "$(id -u)" -ne 0 ]; then
  echo "deb_test: installing a package needs root" >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' quorvel 2>/dev/null | grep -q "ok installed"; then
  echo "deb_test: a quorvel package is installed already; remove it first (apt-get purge quorvel)" >&2
  exit 1
fi
work=$(mktemp -d)
installed=false
cleanup() {
  if $installed; then DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quorvel >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
apt_quiet() { DEBIAN_FRONTEND=noninteractive apt-get "$@" -y -qq -o Dpkg::Use-Pty=0 >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get $*"; }; }

installed=true
apt_quiet install "$deb"
dpkg -L quorvel >"$work/files"

# --- Where everything is -------------------------------------------------------
python_dir=/usr/lib/python3/dist-packages/quorvel
for file in /usr/bin/quorvel /usr/share/applications/quorvel.desktop /usr/share/icons/hicolor/48x48/apps/quorvel.png \
            /usr/share/icons/hicolor/128x128/apps/quorvel.png /usr/share/man/man1/quorvel.1.gz \
            /usr/share/bash-completion/completions/quorvel /usr/share/quorvel/matlab/+quorvel/load.m \
            "$python_dir/__init__.py"; do
  grep -qx "$file" "$work/files" || fail "the package does not hold $file"
done
[ "$(command -v quorvel)" = /usr/bin/quorvel ] || fail "quorvel is not /usr/bin/quorvel on the PATH"
[ "$(man -w quorvel)" = /usr/share/man/man1/quorvel.1.gz ] || fail "man does not find the page: $(man -w quorvel 2>&1)"
man quorvel 2>/dev/null | grep -q "MAT-FILE VARIABLES" || fail "man quorvel does not show the page"
# The window module the program finds relative to itself.
module=$(grep '/quorvel-window.so$' "$work/files") || fail "the package holds no window module"
ldd "$module" | grep -q "not found" && fail "the window module lacks a library: $(ldd "$module" | grep 'not found')"

# --- The installed program and loaders on a recording ---------------------------
cd "$work"
"$fiffgen" --bytes 45000000 --eeg 4 rec_raw.fif >/dev/null
quorvel convert --max-size 20 rec_raw.fif >/dev/null 2>"$work/convert.err" ||
  { cat "$work/convert.err" >&2; fail "quorvel convert failed"; }
parts=(rec_raw_*.mat)
[ "${#parts[@]}" -gt 1 ] || fail "expected numbered parts, found ${parts[*]}"
octave-cli --norc --quiet --no-window-system --eval "
  warning('off', 'Octave:shadowed-function'); addpath('/usr/share/quorvel/matlab');
  where = which('quorvel.load');
  if ~strncmp(where, '/usr/share/quorvel/matlab/', 26), error('quorvel.load from %s', where); end
  rec = quorvel.load('rec_raw.fif');
  fid = fopen('octave.txt', 'w'); fprintf(fid, '%d %d %.17g\n', size(rec.data), sum(rec.data(:))); fclose(fid);" ||
  fail "the installed MATLAB/Octave loader"
# No PYTHONPATH: Debian's Python finds the package; as root it may write
# byte-compiled files beside it, which the purge must remove.
env -u PYTHONPATH /usr/bin/python3 -c "
import quorvel
assert quorvel.__file__ == '$python_dir/__init__.py', quorvel.__file__
rec = quorvel.load('rec_raw.fif')
print('%d %d %.17g' % (rec.data.shape + (rec.data.sum(),)), file=open('python.txt', 'w'))" ||
  fail "the installed Python loader"
read -r _ octave_columns octave_sum <octave.txt
read -r _ python_columns python_sum <python.txt
[ "$octave_columns" = "$python_columns" ] || fail "Octave gives $octave_columns columns, Python $python_columns"
/usr/bin/python3 -c "
import math, sys
sys.exit(0 if math.isclose(float(sys.argv[1]), float(sys.argv[2]), rel_tol=1e-9) else 'the loaders differ')" \
  "$octave_sum" "$python_sum" || fail "Octave and Python loaded different data"
find "$python_dir" -name '*.pyc' | grep -q . || fail "no byte-compiled file to remove: the purge is not tested on one"
cd /

# --- Purge: nothing stays -------------------------------------------------------
apt_quiet purge quorvel
installed=false
left=()
while IFS= read -r path; do
  case $path in /. | /usr | /usr/bin | /usr/lib | /usr/lib/python3 | /usr/lib/python3/dist-packages | \
    /usr/lib/x86_64-linux-gnu | /usr/share | /usr/share/applications | /usr/share/bash-completion | \
    /usr/share/bash-completion/completions | /usr/share/icons | /usr/share/icons/hicolor | /usr/share/icons/hicolor/* | \
    /usr/share/man | /usr/share/man/man1) continue ;;  # shared with other packages
  esac
  [ -e "$path" ] && left+=("$path")
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
[ ! -e "$python_dir" ] || fail "left after the purge: $(find "$python_dir")"
echo "package: installed, used by Octave and Python (${octave_columns} columns), purged without a trace"
