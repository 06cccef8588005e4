#!/usr/bin/env bash
# Sets up a fresh machine, builds Quorvel, makes a sample raw FIFF recording
# and converts it into a MAT-file.
#
# The demo builds only the programs (no tests) in a folder of its own,
# build-demo, so it neither waits for the tests to compile nor rebuilds the
# build folder of a developer who builds with another build type.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build-demo -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF
mkdir -p out
./build-demo/fiffgen --seconds 10 out/sample.fif
./build-demo/quorvel convert out/sample.fif
echo
echo "Written: $(ls out/*.mat)"
/usr/bin/python3 - <<'PY'
import scipy.io
m = scipy.io.loadmat("out/sample.mat")
raw, cal = m["raw_data"], m["CalXRnge"]
print("raw_data", raw.dtype, raw.shape, " CalXRnge", cal.shape, " sampling frequency", cal[0, -1], "Hz")
PY
echo
echo "The window: ./build-demo/quorvel    The commands: ./build-demo/quorvel --help"
