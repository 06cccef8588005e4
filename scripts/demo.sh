#!/usr/bin/env bash
# Sets up a fresh machine, builds Quorvel, makes a sample raw FIFF recording
# and converts it into a MAT-file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
mkdir -p out
./build/fiffgen --seconds 10 out/sample.fif
./build/quorvel convert out/sample.fif
echo
echo "Written: $(ls out/*.mat)"
/usr/bin/python3 - <<'PY'
import scipy.io
m = scipy.io.loadmat("out/sample.mat")
raw, cal = m["raw_data"], m["CalXRnge"]
print("raw_data", raw.dtype, raw.shape, " CalXRnge", cal.shape, " sampling frequency", cal[0, -1], "Hz")
PY
