"""Writes MAT-files as the converter lays out a recording: the measurement
variables, CalXRnge and raw_data, then the variables that place each part
in its recording, and the run identifier at the end of the header text.
Both sources of loader cases use it: synthetic recordings, and real
conversions completed with the variables the converter does not write."""
import io
import json
import struct

import numpy as np
import scipy.io

HEADER_TEXT_BYTES = 116
MAT_HEADER_BYTES = 128
MI_INT8 = 1
MI_MATRIX = 14


def header_text(run):
    text = "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: Tue Oct 05 09:07:03 2004"
    if run is not None:
        text += ", run " + run
    return text.ljust(HEADER_TEXT_BYTES).encode("ascii")


def cell(texts):
    """A 1 x n cell of char, as scipy writes one."""
    array = np.empty((1, len(texts)), dtype=object)
    for i, text in enumerate(texts):
        array[0, i] = text
    return array


def write_mat(path, variables, run):
    """VARIABLES (name -> value, in file order), uncompressed, with RUN at
    the end of the header text."""
    scipy.io.savemat(path, variables, do_compression=False, oned_as="row")
    with open(path, "r+b") as f:
        f.write(header_text(run))


def append_variables(path, variables):
    """Adds VARIABLES after the file's last element, keeping its header."""
    buffer = io.BytesIO()
    scipy.io.savemat(buffer, variables, do_compression=False, oned_as="row")
    with open(path, "ab") as f:
        f.write(buffer.getvalue()[MAT_HEADER_BYTES:])


def walk_elements(data):
    """(offset, type, size) of each top-level element."""
    offset = MAT_HEADER_BYTES
    while offset + 8 <= len(data):
        kind, size = struct.unpack_from("<II", data, offset)
        yield offset, kind, size
        offset += 8 + size + (-size % 8)


def matrix_name(data, offset):
    """The name of the miMATRIX element at OFFSET, and where its data
    sub-element's tag lies."""
    position = offset + 8
    for _ in range(2):  # array flags, dimensions
        _, size = struct.unpack_from("<II", data, position)
        position += 8 + size + (-size % 8)
    word, size = struct.unpack_from("<II", data, position)
    if word >> 16:  # a name of up to four characters packed into its tag
        length = word >> 16
        name = data[position + 4:position + 4 + length]
        position += 8
    else:
        name = data[position + 8:position + 8 + size]
        position += 8 + size + (-size % 8)
    return name.decode("ascii"), position


def spoil_raw_data(path):
    """Makes raw_data unreadable while its header still gives its class and
    size: its values are declared bytes, too many for its dimensions, so a
    reader that loads them fails and one that only reads the header does
    not. Marks a part that must not be read."""
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        for offset, kind, _ in walk_elements(data):
            if kind == MI_MATRIX:
                name, tag = matrix_name(data, offset)
                if name == "raw_data":
                    struct.pack_into("<I", data, tag, MI_INT8)
                    f.seek(0)
                    f.write(data)
                    return
    raise AssertionError(f"{path} holds no raw_data")


def manifest_text(run, source, base, files, part, stretches, next="", previous="", edit=None):
    """The Manifest variable's text: what the converter says about a
    MAT-file's place among the outputs of its FIFF file and recording;
    edit(fields) may give other fields, a text of its own, or None."""
    fields = {"format": 1, "run": run, "source": source, "base": base, "files": files, "part": part,
              "parts": len(files), "stretches": stretches, "next": next, "previous": previous}
    if edit is not None:
        fields = edit(fields)
    return fields if fields is None or isinstance(fields, str) else json.dumps(fields, separators=(",", ":"))


def stretches_of(samples):
    """[first column from 1, columns, first sample] of each run of
    consecutive numbers in SAMPLES, the sample numbers of a part's columns."""
    breaks = np.nonzero(np.diff(samples) != 1)[0]
    starts = np.concatenate([[0], breaks + 1]) if len(samples) else np.zeros(0, dtype=int)
    ends = np.concatenate([breaks + 1, [len(samples)]]) if len(samples) else np.zeros(0, dtype=int)
    return [[int(a) + 1, int(b - a), int(samples[a])] for a, b in zip(starts, ends)]


def placement(samples, columns_per_part):
    """For the held sample numbers SAMPLES cut into parts of the given column
    counts: each part's FirstSample and DataGaps (column after which samples
    are missing, how many), counting only the skips inside the part."""
    result = []
    start = 0
    for columns in columns_per_part:
        held = samples[start:start + columns]
        jumps = np.nonzero(np.diff(held) > 1)[0]
        gaps = np.array([[j + 1, held[j + 1] - held[j] - 1] for j in jumps], dtype=float).reshape(-1, 2)
        result.append((float(held[0]) if len(held) else None, gaps))
        start += columns
    return result
