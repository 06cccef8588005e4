#!/usr/bin/env bash
# Runs the README's first Python example on a converted recording and checks that it
# yields the physical values: raw sample times calibration factor.
set -euo pipefail
quorvel="$1"; fiffgen="$2"; readme="$3"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$fiffgen" --seconds 2 --eeg 4 "$dir/run1.fif"
"$quorvel" convert "$dir/run1.fif" >/dev/null
# The first Python example: the one about raw recordings.
example=$(awk '/^```python$/{n++; if (n == 1) on=1; next} /^```$/{on=0} on' "$readme")
cd "$dir"
/usr/bin/python3 - <<PY
$example
import numpy as np
raw = m["raw_data"]
assert raw.dtype == np.int16 and raw.shape == (311, 2000), (raw.dtype, raw.shape)
assert data.shape == raw.shape
assert np.allclose(data[5], raw[5] * cal[5])
assert sfreq == 1000.0
# Magnetometer MEG 0111 (row 3): 1e15 x 1.2e-14 per unit = 12 fT per unit.
assert abs(cal[2] - 12.0) < 1e-5, cal[2]
print("README example: ok")
PY
