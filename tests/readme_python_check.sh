#!/usr/bin/env bash
# Runs the Python examples of docs/variables.md as printed and checks what they give: the
# first on one converted recording (raw sample times calibration factor), the
# second, the join recipe, on the same recording split into numbered parts (the
# same values, joined in order), on more than a hundred parts (joined by their
# numbers, not by the text of their names), and on parts it must refuse: a part
# left by an earlier conversion with another maximum size, a missing part.
set -euo pipefail
quorvel="$1"; fiffgen="$2"; page="$3"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The Nth ```python block of the page's section on physical values (the
# averages' section after it has examples of its own).
example() {
  awk -v want="$1" '/^## /{in_section=($0 == "## Physical values from raw_data and CalXRnge")}
    in_section && /^```python$/{n++; on=(n==want); next} /^```$/{on=0} on' "$page"
}
single=$(example 1)
split=$(example 2)
if [ -z "$single" ] || [ -z "$split" ]; then
  echo "$page: the two Python examples were not found" >&2
  exit 1
fi

# 40 seconds of 311 channels: 24.9 MB, two parts at 20 MB.
"$fiffgen" --seconds 40 --eeg 4 "$dir/run1.fif"
"$quorvel" convert --max-size 20 "$dir/run1.fif" >/dev/null
# The parts of the first run stay beside the single file of the second, which
# names them in a warning and exits with 1.
status=0
"$quorvel" convert "$dir/run1.fif" >/dev/null 2>"$dir/warning" || status=$?
if [ "$status" != 1 ] || ! grep -q "run1_01.mat, .*run1_02.mat are from an earlier conversion" "$dir/warning"; then
  echo "a conversion beside the parts of an earlier run: status $status, $(cat "$dir/warning")" >&2
  exit 1
fi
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
print("example, one file: ok")

$split
assert files == ["run1_01.mat", "run1_02.mat"], files
assert np.array_equal(data, whole)
print("example, split file: ok")

# 120 small parts, each holding its own number as its only sample.
import os
import scipy.io
os.chdir("many")
for n in range(1, 121):
    name = "run1_%02d.mat" % n
    scipy.io.savemat(name, {"raw_data": np.array([[n]], dtype=np.int16), "CalXRnge": np.array([[2.0, 1000.0]])})
    # The header text of one run, as the converter writes it.
    with open(name, "r+b") as f:
        f.write(b"MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: Mon Jan 01 00:00:00 2024, run many".ljust(116))
PY
cd "$dir/many"
/usr/bin/python3 - <<PY
$split
assert raw[0].tolist() == list(range(1, 121)), raw[0].tolist()
assert data[0].tolist() == [2.0 * n for n in range(1, 121)]
print("example, 120 parts in the order of their numbers: ok")
PY

# The join must refuse what is not one run's parts: it stops with its reason.
refused() {
  local says=$1
  if /usr/bin/python3 -c "$split" 2>"$dir/refusal"; then
    echo "example, $2: the join was not refused" >&2
    exit 1
  fi
  grep -q "$says" "$dir/refusal" || { echo "example, $2: $(cat "$dir/refusal")" >&2; exit 1; }
  echo "example, $2: refused"
}
rm "$dir/many/run1_57.mat"
refused "not numbered 1 to n" "part 57 of 120 missing"

# 88 seconds of 311 channels, 54.7 MB: three parts at 20 MB, then two at 50 MB
# beside the third of the first run, which the second names in a warning.
mkdir "$dir/stale"
cd "$dir/stale"
"$fiffgen" --seconds 88 --eeg 4 run1.fif
"$quorvel" convert --max-size 20 run1.fif >/dev/null
status=0
"$quorvel" convert --max-size 50 run1.fif >/dev/null 2>warning || status=$?
if [ "$status" != 1 ] || [ "$(cat warning)" != "quorvel: warning: run1_03.mat is from an earlier conversion of run1.fif (this one did not write it)" ]; then
  echo "--max-size 20, then 50: status $status, $(cat warning)" >&2
  exit 1
fi
refused "the parts come from different runs" "a part of an earlier run beside two of a later one"
rm run1_03.mat
/usr/bin/python3 - <<PY
$split
assert files == ["run1_01.mat", "run1_02.mat"] and raw.shape == (311, 88000), (files, raw.shape)
print("example, the two parts of the later run: ok")
PY
