"""A converted recording as numpy arrays: its MAT-files found and checked,
the chosen channels and seconds read where they lie into one matrix."""
import math
from dataclasses import dataclass, field
from typing import List, Optional

import numpy as np

from ._recording_set import find_recording, text_of, texts_of
from ._rules import RULES, TLoadError, piece, refuse, round_half_away

READ = RULES["read"]


@dataclass
class TAnnotations:
    onset: np.ndarray      # seconds, on the axis of TRecording.time
    duration: np.ndarray   # seconds
    label: List[str]


@dataclass
class TDigitisedPoints:
    points: np.ndarray     # m x 3: x, y, z
    kind: np.ndarray       # 1 cardinal, 2 HPI, 3 EEG, 4 extra
    number: np.ndarray     # the point's number within its kind


@dataclass
class TRecording:
    data: np.ndarray               # channels x samples, float64, in the units of `unit`
    time: np.ndarray               # seconds of each column: sample number / fsample
    label: List[str]
    type: List[str]
    unit: List[str]
    coil: np.ndarray
    fsample: float
    first_sample: int              # the sample number of the first column
    gaps: np.ndarray               # k x 2: column after which samples are missing, how many
    annotations: TAnnotations
    events: np.ndarray             # k x 3: sample, previous value, new value
    dig: TDigitisedPoints
    meas_date_utc: Optional[str]
    meg2head: Optional[np.ndarray]  # 4 x 4
    head2mri: Optional[np.ndarray]  # 4 x 4
    bads: List[str] = field(default_factory=list)
    files: List[str] = field(default_factory=list)


@dataclass
class TPiece:
    """Columns of one part that hold consecutive samples, and where they go."""
    part: object
    column: int       # first column in the part, from 0
    count: int
    sample: int       # sample number of that column
    target: int = 0   # first column in the returned data, from 0


def load(name, channels=None, seconds=None, fill=None):
    """The recording converted into NAME (a MAT-file, any numbered part, or
    the FIFF file's name), every part and every file of a split set joined.

    channels: labels; only those rows, in that order.
    seconds: (t0, t1) on the axis of `time`; only the samples within, read
        only from the parts that hold them.
    fill: a value (numpy.nan, say) for the samples a data skip lost, so that
        columns line up with sample numbers; without it they are left out.
    """
    chain = find_recording(name)
    parts = [p for conversion in chain for p in conversion.parts]
    first = parts[0]
    rows = choose_rows(first.labels, channels)
    pieces = clip(list_pieces(parts), choose_samples(seconds, first.sfreq), seconds, first.sfreq)
    gaps = place(pieces, fill is not None)
    window = (pieces[0].sample, pieces[-1].sample + pieces[-1].count - 1)
    measurement = first.mat.read_variables(READ["measurement"])
    for required in READ["measurementRequired"]:
        if required not in measurement:
            refuse("noVariable", path=first.path, variable=required)
    data = read_data(parts, pieces, rows, gaps, fill)
    return TRecording(
        data=data,
        time=sample_numbers(pieces, fill is not None) / first.sfreq,
        label=[first.labels[r] for r in rows],
        type=pick(texts_of(measurement["ChanTypes"]), rows),
        unit=pick(texts_of(measurement["ChanUnits"]), rows),
        coil=np.asarray(measurement["CoilTypes"], dtype=float).reshape(-1)[rows],
        fsample=first.sfreq,
        first_sample=window[0],
        gaps=np.array(gaps, dtype=np.int64).reshape(-1, 2),
        annotations=read_annotations(chain, first, window if seconds is not None else None),
        events=read_events(chain, window if seconds is not None else None),
        dig=read_points(first.path, measurement),
        meas_date_utc=text_of(measurement.get("MeasDateUTC")) or None,
        meg2head=read_transformation(first.path, measurement, "MEG2HEAD"),
        head2mri=read_transformation(first.path, measurement, "HEAD2MRI"),
        bads=read_bads(measurement, first.labels),
        files=[p.path for p in parts])


def choose_rows(labels, channels):
    if channels is None:
        return list(range(len(labels)))
    if isinstance(channels, str):
        channels = [channels]
    channels = list(channels)
    if not all(isinstance(c, str) for c in channels):
        raise ValueError(f"channels must be channel names, not {channels!r}")
    index = {}
    for row, label in enumerate(labels):
        index.setdefault(label, row)
    unknown = [c for c in channels if c not in index]
    if unknown:
        refuse("unknownChannels", channels=[piece("channel", name=c) for c in unknown])
    repeated = sorted({c for c in channels if channels.count(c) > 1})
    if repeated:
        refuse("repeatedChannels", channels=[piece("channel", name=c) for c in repeated])
    return [index[c] for c in channels]


def choose_samples(seconds, sfreq):
    """The first and last sample number within SECONDS, both included; a
    time this close to a sample names it, so that 12.345 s at 1000 Hz is
    sample 12345 despite rounding in the product."""
    if seconds is None:
        return None
    window = [float(t) for t in np.asarray(seconds, dtype=float).reshape(-1)]
    if len(window) != 2 or not all(math.isfinite(t) for t in window) or window[0] > window[1]:
        raise ValueError(f"seconds must be two finite times t0 <= t1, not {seconds!r}")
    tolerance = RULES["sampleTolerance"]
    return (math.ceil(window[0] * sfreq - tolerance), math.floor(window[1] * sfreq + tolerance))


def list_pieces(parts):
    """The parts' runs of consecutive samples, in order; a part that starts
    before the one ahead of it ends cannot be placed."""
    pieces = []
    for part in parts:
        for column, count, sample in part.stretches():
            if pieces and sample <= pieces[-1].sample + pieces[-1].count - 1:
                last = pieces[-1]
                refuse("overlap", part=part.name, sample=sample, column=column + 1, other=last.part.name,
                       last=last.sample + last.count - 1)
            pieces.append(TPiece(part, column, count, sample))
    return pieces


def clip(pieces, window, seconds, sfreq):
    if not pieces:
        refuse("noSample")
    if window is None:
        return pieces
    chosen = []
    for piece_ in pieces:
        start = max(piece_.sample, window[0])
        end = min(piece_.sample + piece_.count - 1, window[1])
        if start <= end:
            chosen.append(TPiece(piece_.part, piece_.column + start - piece_.sample, end - start + 1, start))
    if not chosen:
        refuse("noSampleWithin", **{"from": seconds[0], "to": seconds[1],
                                    "heldFrom": pieces[0].sample / sfreq,
                                    "heldTo": (pieces[-1].sample + pieces[-1].count - 1) / sfreq})
    return chosen


def place(pieces, filled):
    """Sets each piece's target column; returns the gaps in the returned data."""
    gaps = []
    column = 0
    for i, piece_ in enumerate(pieces):
        if i:
            before = pieces[i - 1]
            missing = piece_.sample - (before.sample + before.count)
            if missing:
                gaps.append((column, missing))
                if filled:
                    column += missing
        piece_.target = column
        column += piece_.count
    return gaps


def read_data(parts, pieces, rows, gaps, fill):
    """The chosen columns of each part that holds some, read where they
    lie; a part that holds none is never read."""
    width = pieces[-1].target + pieces[-1].count
    data = np.empty((len(rows), width))
    for after, count in gaps if fill is not None else []:
        data[:, after:after + count] = fill
    rows = np.asarray(rows, dtype=np.intp)
    for part in parts:
        own = [p for p in pieces if p.part is part]
        if own:
            part.samples.read(own, rows, part.calibration[rows], data)
    return data


def sample_numbers(pieces, filled):
    if filled:
        return np.arange(pieces[0].sample, pieces[-1].sample + pieces[-1].count, dtype=float)
    return np.concatenate([np.arange(p.sample, p.sample + p.count, dtype=float) for p in pieces])


def pick(values, rows):
    return [values[r] for r in rows]


def first_parts(chain):
    return [conversion.parts[0] for conversion in chain]


def rows_of(value, columns):
    """A k x COLUMNS numeric variable as floats; 0 x COLUMNS when absent."""
    if value is None or value.size == 0:
        return np.zeros((0, columns))
    return np.asarray(value, dtype=float)


def read_events(chain, window):
    """The event lists of every file of the set, each row once, by sample."""
    lists = []
    for part in first_parts(chain):
        found = part.mat.read_variables(READ["events"])
        lists.append(rows_of(found.get("EventList"), 3).reshape(-1, 3))
    events = np.unique(np.vstack(lists), axis=0) if lists else np.zeros((0, 3))
    events = events[np.argsort(events[:, 0], kind="stable")]
    if window is not None:
        events = events[(events[:, 0] >= window[0]) & (events[:, 0] <= window[1])]
    return events.astype(np.int64)


def read_annotations(chain, first, window):
    """The annotations of every file of the set, each once, by onset: each
    file counts its onsets from its own first sample, so each is moved by
    that onto the time axis."""
    resolution = RULES["annotationResolution"]
    seen = {}
    for part in first_parts(chain):
        found = part.mat.read_variables(READ["annotations"])
        if "AnnotOnsets" not in found:
            continue
        onsets = np.asarray(found["AnnotOnsets"], dtype=float).reshape(-1)
        durations = np.asarray(found.get("AnnotDurations", np.zeros(0)), dtype=float).reshape(-1)
        labels = texts_of(found.get("AnnotLabels"))
        if not len(onsets) == len(durations) == len(labels):
            refuse("annotationLengths", path=part.path)
        shift = part.first_sample() / part.sfreq
        for onset, duration, label in zip(onsets + shift, durations, labels):
            # The files of a set repeat their annotations: one of each, to the resolution.
            key = (round_half_away(onset / resolution), round_half_away(duration / resolution), label)
            seen.setdefault(key, (onset, duration, label))
    kept = sorted(seen.values(), key=lambda a: a[0])
    if window is not None:
        start, end = window[0] / first.sfreq, window[1] / first.sfreq
        kept = [a for a in kept if a[0] <= end and a[0] + a[1] >= start]
    return TAnnotations(onset=np.array([a[0] for a in kept], dtype=float),
                        duration=np.array([a[1] for a in kept], dtype=float),
                        label=[a[2] for a in kept])


def read_points(path, measurement):
    points = rows_of(measurement.get("DigitPts"), 3)
    kinds = rows_of(measurement.get("DigitKinds"), 2)
    if points.ndim != 2 or kinds.ndim != 2 or points.shape[1] != 3 or kinds.shape[1] != 2 or \
            len(kinds) != len(points):
        refuse("pointShapes", path=path, pointRows=points.shape[0], pointColumns=points.shape[1],
               kindRows=kinds.shape[0], kindColumns=kinds.shape[1])
    return TDigitisedPoints(points=points, kind=kinds[:, 0].astype(np.int64),
                            number=kinds[:, 1].astype(np.int64))


def read_transformation(path, measurement, name):
    """A 3 x 8 transformation (rotation, translation, then the inverse's) as
    the 4 x 4 matrix of the forward one."""
    if name not in measurement:
        return None
    stored = np.asarray(measurement[name], dtype=float)
    if stored.shape != (3, 8):
        refuse("transformationShape", path=path, variable=name, rows=stored.shape[0], columns=stored.shape[1])
    return np.vstack([stored[:, :4], [0.0, 0.0, 0.0, 1.0]])


def read_bads(measurement, labels):
    if "BadNames" in measurement:
        return texts_of(measurement["BadNames"])
    numbers = np.asarray(measurement.get("BadChanl", np.zeros(0)), dtype=float).reshape(-1)
    return [labels[int(n) - 1] for n in numbers if 1 <= n <= len(labels)]


__all__ = ["load", "TRecording", "TAnnotations", "TDigitisedPoints", "TLoadError"]
