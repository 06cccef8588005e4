#!/usr/bin/env bash
# Where a build's files go. cpack -G DEB of the build folder, whatever prefix
# the build was configured with (the test build keeps the default,
# /usr/local), makes a package whose every file lies under /usr, whose manual
# page names the loaders' folders under /usr and whose removal script cleans
# the Python loader's folder under /usr. A plain cmake --install keeps the
# configured prefix (here under DESTDIR), and one with --prefix that prefix,
# each with a manual page naming the folders it installed. Needs cpack,
# dpkg-deb and man; no root.
#
#   prefix_test.sh BUILD_DIR CONFIGURED_PREFIX MATLAB_DIR PYTHON_DIR
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 BUILD_DIR CONFIGURED_PREFIX MATLAB_DIR PYTHON_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
configured=$2
matlab_dir=$3
python_dir=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# expect_page PAGE.gz PREFIX WHAT: the page's FILES section names the loaders'
# folders under PREFIX, and nothing else.
expect_page() {
  [ -f "$1" ] || { fail "$3: no manual page $1"; return; }
  local named wanted
  named=$(LC_ALL=C.UTF-8 MANWIDTH=400 man -l "$1" 2>/dev/null | col -b |
    sed -n '/^FILES$/,/^SEE ALSO$/s/^ *\(\/[^ ]*\) *$/\1/p')
  wanted=$(printf '%s\n' "$2/$matlab_dir" "$2/$python_dir/quorvel")
  [ "$named" = "$wanted" ] || fail "$3: the manual page names [$named], not [$wanted]"
}

# --- cpack: a Debian package under /usr ----------------------------------------
cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; exit 1; }
deb=$(ls "$work"/deb/quorvel_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/deb.files"
outside=$(grep -v -e '^\./$' -e '^\./usr/' "$work/deb.files" || true)
[ -z "$outside" ] || fail "the package holds files outside /usr: $outside"
local_files=$(grep '^\./usr/local/' "$work/deb.files" || true)
[ -z "$local_files" ] || fail "the package holds files under /usr/local: $local_files"
for file in ./usr/bin/quorvel ./usr/share/man/man1/quorvel.1.gz "./usr/$matlab_dir/+quorvel/load.m" \
            "./usr/$python_dir/quorvel/__init__.py"; do
  grep -qx -- "$file" "$work/deb.files" || fail "the package does not hold $file"
done
dpkg-deb --fsys-tarfile "$deb" | tar -xf - -C "$work" ./usr/share/man/man1/quorvel.1.gz
expect_page "$work/usr/share/man/man1/quorvel.1.gz" /usr "the package"
dpkg-deb -e "$deb" "$work/control"
grep -qF "/usr/$python_dir/quorvel/__pycache__" "$work/control/prerm" ||
  fail "the package's prerm does not clean /usr/$python_dir/quorvel: $(cat "$work/control/prerm")"

# --- cmake --install: the configured prefix, or --prefix's ----------------------
DESTDIR=$work/root cmake --install "$build" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install with DESTDIR"; exit 1; }
outside=$(cd "$work/root" && find . -type f | grep -v "^\.$configured/" || true)
[ -z "$outside" ] || fail "cmake --install put files outside $configured: $outside"
[ -x "$work/root$configured/bin/quorvel" ] || fail "cmake --install: no $configured/bin/quorvel"
expect_page "$work/root$configured/share/man/man1/quorvel.1.gz" "$configured" "cmake --install"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install --prefix"; exit 1; }
expect_page "$work/prefix/share/man/man1/quorvel.1.gz" "$work/prefix" "cmake --install --prefix"

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "package under /usr, cmake --install under $configured and under --prefix: fine"
