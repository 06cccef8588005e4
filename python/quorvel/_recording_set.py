"""Which MAT-files make up one recording, in order, and whether they may be
joined: the numbered parts of each FIFF file, one conversion run each, and
the files of a split set, found through SourceFile and NextFile, one
measurement together."""
import os

import numpy as np

from ._matfiles import (TLoadError, number_of, part_name, read_raw_data_shape, read_run_identifier,
                        read_variables, rows_of, split_part_name, stem_of_fiff, text_of, texts_of)

# The variables that place a part in its recording.
PLACEMENT_VARIABLES = ["FirstSample", "DataGaps", "CalXRnge", "ChanLabels", "SourceFile", "NextFile",
                       "MeasId__"]


class TPart:
    """One MAT-file: where its columns lie among the recording's samples,
    and what it belongs to. Its raw data stay on disk."""

    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)
        self.run = read_run_identifier(path)
        found = read_variables(path, PLACEMENT_VARIABLES)
        for required in ("FirstSample", "CalXRnge", "ChanLabels", "SourceFile", "MeasId__"):
            if required not in found:
                raise TLoadError(f"{path}: holds no {required}; convert its FIFF file again with "
                                 "this version of quorvel")
        self.rows, self.columns = read_raw_data_shape(path)
        self.first_sample = int(round(number_of(found["FirstSample"])))
        calibration = np.asarray(found["CalXRnge"], dtype=float).reshape(-1)
        self.calibration, self.sfreq = calibration[:-1], float(calibration[-1])
        self.labels = texts_of(found["ChanLabels"])
        self.source_file = text_of(found["SourceFile"])
        self.next_file = text_of(found.get("NextFile"))
        self.meas_id = text_of(found["MeasId__"])
        try:
            gaps = rows_of(found.get("DataGaps"), 2)
        except ValueError as error:
            raise TLoadError(f"{path}: DataGaps {error}") from error
        self.gaps = [(int(c), int(n)) for c, n in gaps]
        self.check_shapes()

    def check_shapes(self):
        if len(self.calibration) != self.rows or len(self.labels) != self.rows:
            raise TLoadError(f"{self.path}: raw_data has {self.rows} rows, but CalXRnge gives "
                             f"{len(self.calibration)} channels and ChanLabels {len(self.labels)}")
        for column, count in self.gaps:
            if not 1 <= column <= self.columns or count < 1:
                raise TLoadError(f"{self.path}: DataGaps names {count} samples missing after column "
                                 f"{column} of {self.columns}")

    def stretches(self):
        """(first column, columns, first sample) of each run of columns
        without missing samples between them."""
        cuts = sorted(c for c, _ in self.gaps if c < self.columns)
        starts = [0] + cuts
        ends = cuts + [self.columns]
        result = []
        for start, end in zip(starts, ends):
            skipped = sum(n for c, n in self.gaps if c <= start)
            if end > start:
                result.append((start, end - start, self.first_sample + start + skipped))
        return result


class TFileConversion:
    """The MAT-files converted from one FIFF file: one, or numbered parts of
    one conversion run, in order."""

    def __init__(self, folder, stem, paths):
        self.folder, self.stem = folder, stem
        self.parts = [TPart(p) for p in paths]
        self.check_one_run()
        first = self.parts[0]
        self.source_file, self.next_file, self.meas_id = first.source_file, first.next_file, first.meas_id
        self.names = [p.name for p in self.parts]

    def check_one_run(self):
        if len(self.parts) < 2:
            return
        unmarked = [p.name for p in self.parts if p.run is None]
        if unmarked:
            raise TLoadError(f"{self.folder}: {', '.join(unmarked)} carry no run identifier in "
                             "their header text, so they cannot be joined as parts of one conversion")
        runs = {}
        for p in self.parts:
            runs.setdefault(p.run, []).append(p.name)
        if len(runs) > 1:
            listed = "; ".join(f"{', '.join(names)} (run {run})" for run, names in runs.items())
            raise TLoadError(f"{self.folder}: the parts of {self.stem} come from different conversion "
                             f"runs: {listed}; remove the parts of the earlier run and convert again")
        sources = {p.source_file for p in self.parts}
        if len(sources) > 1:
            raise TLoadError(f"{self.folder}: the parts of {self.stem} name different FIFF files: "
                             f"{', '.join(sorted(sources))}")


def list_numbered_parts(folder, stem):
    """number -> file name of every numbered part of STEM in FOLDER."""
    found = {}
    for name in os.listdir(folder):
        parsed = split_part_name(name)
        if parsed and parsed[0] == stem:
            found[parsed[1]] = name
    return found


def open_parts(folder, stem, numbered):
    missing = [part_name(stem, n) for n in range(1, max(numbered) + 1) if n not in numbered]
    if missing:
        raise TLoadError(f"{folder}: numbered parts of {stem} are missing: {', '.join(missing)} "
                         f"(found {', '.join(numbered[n] for n in sorted(numbered))})")
    return TFileConversion(folder, stem, [os.path.join(folder, numbered[n]) for n in sorted(numbered)])


def open_conversion(folder, stem, wanted=None):
    """The MAT-files of the FIFF file STEM in FOLDER: STEM.mat, or its
    numbered parts. WANTED ("single" or "parts") settles which when the
    caller named one of the files."""
    single = os.path.join(folder, stem + ".mat")
    numbered = list_numbered_parts(folder, stem)
    has_single = os.path.isfile(single)
    if wanted is None and has_single and numbered:
        raise TLoadError(f"{folder}: both {stem}.mat and the numbered parts "
                         f"{', '.join(numbered[n] for n in sorted(numbered))} lie there, outputs of "
                         "different conversions; remove those of the earlier one")
    if wanted == "single" or (wanted is None and has_single):
        return TFileConversion(folder, stem, [single])
    if numbered:
        return open_parts(folder, stem, numbered)
    raise TLoadError(f"{folder}: holds no conversion of {stem} ({stem}.mat or "
                     f"{part_name(stem, 1)}, ...)")


def open_named(name):
    """The conversion that the name a user gave belongs to: a MAT-file (a
    single one or any part), or the FIFF file it was converted from."""
    path = os.path.abspath(os.fspath(name))
    folder, base = os.path.split(path)
    if not base.endswith(".mat"):
        return open_conversion(folder, stem_of_fiff(base))
    if not os.path.isfile(path):
        raise TLoadError(f"{path}: no such file")
    source = text_of(read_variables(path, ["SourceFile"]).get("SourceFile"))
    if not source:
        raise TLoadError(f"{path}: holds no SourceFile; convert its FIFF file again with this "
                         "version of quorvel")
    stem = stem_of_fiff(source)
    if base == stem + ".mat":
        return open_conversion(folder, stem, "single")
    parsed = split_part_name(base)
    if parsed:
        return open_parts(folder, parsed[0], list_numbered_parts(folder, parsed[0]))
    # A renamed file stands alone: no other file's name follows from its own.
    return TFileConversion(folder, base[:-4], [path])


def find_earlier(conversion, known):
    """The conversion whose NextFile names CONVERSION's FIFF file, if any:
    the earlier file of a split set."""
    stem = stem_of_fiff(conversion.source_file)
    sources = {}
    for name in sorted(os.listdir(conversion.folder)):
        path = os.path.join(conversion.folder, name)
        if not name.endswith(".mat") or path in known or not os.path.isfile(path):
            continue
        try:
            found = read_variables(path, ["NextFile", "SourceFile"])
        except TLoadError:
            continue  # not a MAT-file of ours: it names nothing
        next_file = text_of(found.get("NextFile"))
        if next_file and stem_of_fiff(next_file) == stem:
            sources.setdefault(stem_of_fiff(text_of(found.get("SourceFile"))), []).append(name)
    if len(sources) > 1:
        listed = "; ".join(", ".join(names) for names in sources.values())
        raise TLoadError(f"{conversion.folder}: conversions of different FIFF files say the recording "
                         f"continues in {conversion.source_file}: {listed}")
    if not sources:
        return None
    return open_conversion(conversion.folder, next(iter(sources)))


def find_recording(name):
    """Every conversion of the recording NAME belongs to, in order, checked
    to be one measurement."""
    chain = [open_named(name)]
    known = {p.path for p in chain[0].parts}
    while True:
        earlier = find_earlier(chain[0], known)
        if earlier is None:
            break
        if any(p.path in known for p in earlier.parts):
            raise TLoadError(f"{earlier.folder}: the files of the split set name each other in a loop")
        chain.insert(0, earlier)
        known.update(p.path for p in earlier.parts)
    while chain[-1].next_file:
        last = chain[-1]
        stem = stem_of_fiff(last.next_file)
        try:
            following = open_conversion(last.folder, stem)
        except TLoadError as error:
            raise TLoadError(f"{', '.join(last.names)}: the recording continues in {last.next_file}, "
                             f"whose conversion cannot be used: {error}") from error
        if any(p.path in known for p in following.parts):
            raise TLoadError(f"{last.folder}: the files of the split set name each other in a loop")
        chain.append(following)
        known.update(p.path for p in following.parts)
    check_one_measurement(chain)
    return chain


def check_one_measurement(chain):
    ids = {}
    for conversion in chain:
        ids.setdefault(conversion.meas_id, []).append(conversion.names[0])
    if len(ids) > 1:
        listed = "; ".join(f"{', '.join(names)} (MeasId__ {mid})" for mid, names in ids.items())
        raise TLoadError(f"the files of the split set belong to different measurements: {listed}")
    first = chain[0].parts[0]
    for conversion in chain:
        for part in conversion.parts:
            if part.labels != first.labels:
                raise TLoadError(f"{part.name} holds other channels than {first.name}")
            if part.sfreq != first.sfreq:
                raise TLoadError(f"{part.name} is sampled at {part.sfreq:g} Hz, {first.name} at "
                                 f"{first.sfreq:g} Hz")
