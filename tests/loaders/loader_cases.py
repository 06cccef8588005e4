"""The loader cases both loaders run: each case is a folder of MAT-files (a
fixture), the name and options to load it with, and either what the load
must give or the words its refusal must contain. The cases are written as
MAT-files, so that the Octave and the Python drivers read one description:

    DIR/fixtures/NAME/...        the MAT-files of a recording
    DIR/cases/CASE.mat           title, folder, file, options, expected fields or refusal

The expected fields come from a model of the recording (the samples it
holds, the values of each), never from the files the loaders read.
"""
import os
import re

import numpy as np
import scipy.io

from mat_fixtures import cell

# What a case asks for. seconds are given as sample numbers (first, last)
# and passed to the loaders as sample / fsample, so that a window edge lies
# exactly on a sample and its rounding is part of the test.
OPTION_NAMES = ("channels", "samples", "fill", "fieldtrip")


class TCase:
    def __init__(self, name, fixture, file, refusal=None, **options):
        unknown = set(options) - set(OPTION_NAMES)
        if unknown:
            raise ValueError(f"case {name}: unknown options {unknown}")
        self.name, self.fixture, self.file = name, fixture, file
        self.refusal = refusal
        self.options = options


def file_name(title):
    return re.sub(r"[^a-z0-9]+", "_", title.lower()).strip("_") + ".mat"


def save_case(directory, case, model):
    """Writes the case's MAT-file: what to load, and the expected outcome
    from MODEL."""
    os.makedirs(os.path.join(directory, "cases"), exist_ok=True)
    record = {"title": case.name, "folder": case.fixture, "file": case.file}
    options = case.options
    if "channels" in options:
        record["channels"] = cell(options["channels"])
    if "samples" in options:
        record["seconds"] = np.array(options["samples"], dtype=float) / model.sfreq
    if "fill" in options:
        record["fill"] = float(options["fill"])
    record["fieldtrip"] = float(bool(options.get("fieldtrip")))
    if case.refusal is not None:
        record["refusal"] = cell(case.refusal)
    else:
        expected = model.expect(options.get("channels"), options.get("samples"), options.get("fill"))
        record.update({"expected_" + k: v for k, v in expected.items()})
    scipy.io.savemat(os.path.join(directory, "cases", file_name(case.name)), record,
                     do_compression=False, oned_as="column")


def read_case(path):
    """A case as the Python driver uses it: the file to load, the options,
    whether FieldTrip's structure is asked for, and the refusal's words or
    the expected fields (as scipy loads them, unsqueezed)."""
    record = scipy.io.loadmat(path, squeeze_me=False, chars_as_strings=True)
    directory = os.path.dirname(os.path.dirname(path))
    target = os.path.join(directory, "fixtures", str(record["folder"][0]), str(record["file"][0]))
    options = {}
    if "channels" in record:
        options["channels"] = [str(c[0]) for c in record["channels"].reshape(-1)]
    if "seconds" in record:
        options["seconds"] = tuple(float(t) for t in record["seconds"].reshape(-1))
    if "fill" in record:
        options["fill"] = float(record["fill"][0, 0])
    refusal = [str(w[0]) for w in record["refusal"].reshape(-1)] if "refusal" in record else None
    expected = {k[len("expected_"):]: v for k, v in record.items() if k.startswith("expected_")}
    return target, options, bool(record["fieldtrip"][0, 0]), refusal, expected
