"""What one converted MAT-file holds, read without its raw data: scipy
seeks over the variables it is not asked for, so a part of hundreds of
megabytes costs a few small reads here."""
import os
import re

import numpy as np
import scipy.io

HEADER_TEXT_BYTES = 116
# The run identifier closes the header text, which is padded with blanks.
RUN_IN_HEADER = re.compile(rb", run (\S+)$")


class TLoadError(ValueError):
    """A recording that cannot be loaded as asked, with the reason and the
    files concerned."""


def read_run_identifier(path):
    with open(path, "rb") as f:
        text = f.read(HEADER_TEXT_BYTES).rstrip(b" \0")
    found = RUN_IN_HEADER.search(text)
    return found.group(1).decode("ascii") if found else None


def read_variables(path, names):
    """The variables of NAMES that the file holds, as scipy gives them."""
    try:
        return scipy.io.loadmat(path, variable_names=names, squeeze_me=False,
                                chars_as_strings=True)
    except (OSError, ValueError, TypeError, NotImplementedError) as error:
        raise TLoadError(f"{path}: not a readable MAT-file ({error})") from error


def read_raw_data_shape(path):
    """The rows and columns of raw_data, from its element header alone."""
    for name, shape, _ in scipy.io.whosmat(path):
        if name == "raw_data":
            return shape
    raise TLoadError(f"{path}: holds no raw_data, so it is not a converted recording")


def text_of(value):
    """A char variable as text ("" for an empty one or none)."""
    if value is None or value.size == 0:
        return ""
    return str(value.reshape(-1)[0])


def texts_of(cell):
    """A cell of char as a list of texts, in its order."""
    if cell is None:
        return []
    return [text_of(item) for item in cell.reshape(-1, order="F")]


def rows_of(value, columns):
    """A k x COLUMNS numeric variable as floats; 0 x COLUMNS when absent."""
    if value is None or value.size == 0:
        return np.zeros((0, columns))
    matrix = np.asarray(value, dtype=float)
    if matrix.ndim != 2 or matrix.shape[1] != columns:
        raise ValueError(f"is {matrix.shape[0]} x {matrix.shape[1]}, not k x {columns}")
    return matrix


def number_of(value):
    return float(np.asarray(value, dtype=float).reshape(-1)[0])


def stem_of_fiff(name):
    """What a FIFF file's MAT-files are named after: its name without the
    folder, without .gz and without the extension."""
    base = os.path.basename(name)
    if base.endswith(".gz"):
        base = base[:-3]
    return os.path.splitext(base)[0]


def part_name(stem, number):
    """run1_01.mat ... run1_99.mat, run1_100.mat: two digits at least."""
    return f"{stem}_{number:02d}.mat"


def split_part_name(name):
    """(stem, number) of a numbered part's file name, or None."""
    found = re.fullmatch(r"(.+)_(\d{2,})\.mat", name)
    if not found or part_name(found.group(1), int(found.group(2))) != name:
        return None
    return found.group(1), int(found.group(2))
