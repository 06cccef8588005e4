#!/usr/bin/env bash
# Runs the README's Python examples as printed and checks what they give: the
# first on one converted recording (raw sample times calibration factor), the
# second on the same recording split into numbered parts (the same values,
# joined in order) and on more than a hundred parts (joined by their numbers,
# not by the text of their names).
set -euo pipefail
quorvel="$1"; fiffgen="$2"; readme="$3"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The Nth ```python block of the README.
example() {
  awk -v want="$1" '/^```python$/{n++; on=(n==want); next} /^```$/{on=0} on' "$readme"
}
single=$(example 1)
split=$(example 2)
if [ -z "$single" ] || [ -z "$split" ]; then
  echo "README: the two Python examples were not found" >&2
  exit 1
fi

# 40 seconds of 311 channels: 24.9 MB, two parts at 20 MB.
"$fiffgen" --seconds 40 --eeg 4 "$dir/run1.fif"
"$quorvel" convert --max-size 20 "$dir/run1.fif" >/dev/null
"$quorvel" convert "$dir/run1.fif" >/dev/null 2>&1
mkdir "$dir/many"
cd "$dir"
/usr/bin/python3 - <<PY
$single
import numpy as np
raw = m["raw_data"]
assert raw.dtype == np.int16 and raw.shape == (311, 40000), (raw.dtype, raw.shape)
assert data.shape == raw.shape
assert np.allclose(data[5], raw[5] * cal[5])
assert sfreq == 1000.0
# Magnetometer MEG 0111 (row 3): 1e15 x 1.2e-14 per unit = 12 fT per unit.
assert abs(cal[2] - 12.0) < 1e-5, cal[2]
whole = data
print("README example, one file: ok")

$split
assert files == ["run1_01.mat", "run1_02.mat"], files
assert np.array_equal(data, whole)
print("README example, split file: ok")

# 120 small parts, each holding its own number as its only sample.
import os
import scipy.io
os.chdir("many")
for n in range(1, 121):
    name = "run1_%02d.mat" % n
    scipy.io.savemat(name, {"raw_data": np.array([[n]], dtype=np.int16), "CalXRnge": np.array([[2.0, 1000.0]])})
PY
cd "$dir/many"
/usr/bin/python3 - <<PY
$split
assert raw[0].tolist() == list(range(1, 121)), raw[0].tolist()
assert data[0].tolist() == [2.0 * n for n in range(1, 121)]
print("README example, 120 parts in the order of their numbers: ok")
PY
