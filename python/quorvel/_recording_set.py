"""Which MAT-files make up one recording, in order, and whether they may be
joined, as their Manifests say: the parts of each FIFF file's conversion
(its "files", all of one "run"), and the files of a split set, followed
through "next" and "previous", one measurement together."""
import json
import os
import re
import struct

import numpy as np

from ._matfile import TMatFile, TSamples, is_mat_file
from ._rules import RULES, TLoadError, groups, piece, refuse, text_of_value, words

MANIFEST = RULES["manifest"]
NAMES = RULES["names"]
MAT_FILE = re.compile(NAMES["matFile"])
NUMBERED_FILE = re.compile(NAMES["numberedFile"])
# What a neighbour that is not ours, or cannot be read, raises while its
# Manifest is looked for; it is then passed over.
UNREADABLE = (ValueError, OSError, struct.error)


class TManifest:
    """What the converter wrote into a MAT-file about the file's place."""

    def __init__(self, value):
        for key, _ in MANIFEST["keys"]:
            setattr(self, key, value[key])
        self.stretches = [tuple(int(n) for n in s) for s in self.stretches]
        self.part, self.parts = int(self.part), int(self.parts)


def is_whole(value, least=None):
    return (isinstance(value, (int, float)) and not isinstance(value, bool) and np.isfinite(value)
            and float(value).is_integer() and (least is None or value >= least))


KIND_CHECKS = {
    "number": lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
    "text": lambda v: isinstance(v, str),
    "texts": lambda v: isinstance(v, list) and len(v) > 0 and all(isinstance(t, str) for t in v),
    "count": lambda v: is_whole(v, 1),
    "stretches": lambda v: isinstance(v, list) and all(
        isinstance(s, list) and len(s) == 3 and is_whole(s[0], 1) and is_whole(s[1], 1) and is_whole(s[2])
        for s in v),
}


def reject_constant(name):
    raise ValueError(f"{name} is not JSON")


def parse_manifest(path, text):
    """The Manifest's text, checked to be what the converter writes."""
    if text is None:
        refuse("noVariable", path=path, variable=MANIFEST["variable"])
    try:
        value = json.loads(text, parse_constant=reject_constant)
    except ValueError:
        value = None
    if not isinstance(value, dict):
        refuse("badManifest", path=path, problem=piece("notJson"))
    for key, kind in MANIFEST["keys"]:
        if key not in value or not KIND_CHECKS[kind](value[key]):
            refuse("badManifest", path=path, problem=piece("badKey", field=key, kind=MANIFEST["kinds"][kind]))
        if key == "format" and value[key] != MANIFEST["format"]:
            refuse("manifestFormat", path=path, format=value[key])
    if value["part"] > value["parts"] or value["parts"] != len(value["files"]):
        refuse("badManifest", path=path, problem=piece("badPart", part=value["part"], parts=value["parts"],
                                                        files=len(value["files"])))
    return TManifest(value)


def read_manifest(path):
    mat = TMatFile(path)
    return parse_manifest(path, mat.read_text(MANIFEST["variable"])), mat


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


class TPart:
    """One MAT-file: its Manifest, its channels, and where its raw data
    lie. The raw data stay on disk."""

    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)
        self.manifest, mat = read_manifest(path)
        found = mat.read_variables(RULES["read"]["placement"])
        for required in RULES["read"]["placement"]:
            if required not in found:
                refuse("noVariable", path=path, variable=required)
        self.mat = mat
        self.samples = TSamples(mat)
        self.rows, self.columns = self.samples.rows, self.samples.columns
        calibration = np.asarray(found["CalXRnge"], dtype=float).reshape(-1)
        self.calibration, self.sfreq = calibration[:-1], float(calibration[-1]) if calibration.size else np.nan
        self.labels = texts_of(found["ChanLabels"])
        self.meas_id = text_of(found["MeasId__"])
        self.check_shapes()

    def check_shapes(self):
        if len(self.calibration) != self.rows or len(self.labels) != self.rows:
            refuse("channelCounts", path=self.path, rows=self.rows, calibrations=len(self.calibration),
                   labels=len(self.labels))
        column, sample = 1, None
        for first, count, first_sample in self.manifest.stretches:
            if first != column or (sample is not None and first_sample < sample):
                break
            column, sample = first + count, first_sample + count
        else:
            if column == self.columns + 1:
                return
        refuse("badManifest", path=self.path, problem=piece("badStretches", columns=self.columns))

    def stretches(self):
        """(first column from 0, columns, first sample) of each run of
        columns without missing samples between them."""
        return [(first - 1, count, sample) for first, count, sample in self.manifest.stretches]

    def first_sample(self):
        return self.manifest.stretches[0][2] if self.manifest.stretches else 0


class TFileConversion:
    """The MAT-files one FIFF file was converted into in one run, in order."""

    def __init__(self, folder, manifest, given=None):
        self.folder, self.base, self.run = folder, manifest.base, manifest.run
        self.source, self.next, self.previous = manifest.source, manifest.next, manifest.previous
        paths = [os.path.join(folder, name) for name in manifest.files]
        if given is not None:
            paths[manifest.part - 1] = given.path
        missing = [os.path.basename(p) for p in paths if not os.path.isfile(p)]
        if missing:
            refuse("partsMissing", folder=folder, base=self.base, missing=missing,
                   found=[os.path.basename(p) for p in paths if os.path.isfile(p)])
        self.parts = [given if given is not None and given.path == p else TPart(p) for p in paths]
        self.names = [p.name for p in self.parts]
        self.check_one_run(manifest)
        self.meas_id = self.parts[0].meas_id

    def check_one_run(self, manifest):
        runs = {}
        for p in self.parts:
            runs.setdefault(p.manifest.run, []).append(p.name)
        if len(runs) > 1:
            refuse("differentRuns", folder=self.folder, base=self.base,
                   groups=groups([piece("runGroup", names=names, run=run) for run, names in runs.items()]))
        for number, p in enumerate(self.parts, 1):
            theirs = p.manifest
            if (theirs.part, theirs.parts, theirs.files, theirs.source, theirs.base) != \
                    (number, manifest.parts, manifest.files, manifest.source, manifest.base):
                refuse("partsDisagree", folder=self.folder, names=self.names, base=self.base)


def choose_conversion(folder, found, source):
    """The one conversion among FOUND (name -> Manifest) of one FIFF file:
    outputs of two runs lie there, or none."""
    runs = {}
    for name, manifest in sorted(found.items()):
        runs.setdefault(manifest.run, []).append((name, manifest))
    if len(runs) > 1:
        refuse("twoConversions", folder=folder, source=source,
               groups=groups([piece("runGroup", names=[n for n, _ in named], run=run) for run, named in runs.items()]))
    return next(iter(runs.values()))[0][1] if runs else None


def manifests_in(folder, names, keep):
    """name -> Manifest of each of NAMES in FOLDER whose Manifest KEEP takes;
    files that are not converted recordings, or cannot be read, are passed over."""
    found = {}
    for name in names:
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        try:
            manifest, _ = read_manifest(path)
        except UNREADABLE:
            continue
        if keep(manifest):
            found[name] = manifest
    return found


def open_source(folder, fiff_name):
    """The conversion of the FIFF file FIFF_NAME: its outputs are named from
    a beginning of its name, so only such MAT-files are opened, and only
    their Manifests read."""
    source = fiff_name
    if source.endswith(NAMES["compressed"]):
        source = source[:-len(NAMES["compressed"])]
    candidates = []
    for name in sorted(os.listdir(folder)):
        bases = [found.group(1) for found in (MAT_FILE.match(name), NUMBERED_FILE.match(name)) if found]
        if any(fiff_name.startswith(b) for b in bases):
            candidates.append(name)
    found = manifests_in(folder, candidates, lambda m: m.source in (fiff_name, source))
    manifest = choose_conversion(folder, found, source)
    if manifest is None:
        refuse("noConversion", folder=folder, source=fiff_name)
    return TFileConversion(folder, manifest)


def open_base(folder, base):
    """The conversion whose outputs are named from BASE, as a Manifest
    names the next or previous file's."""
    outputs = [words(template, base=base) for template in NAMES["firstOutputs"]]
    found = manifests_in(folder, outputs, lambda m: m.base == base)
    manifest = choose_conversion(folder, found, base)
    if manifest is None:
        refuse("noOutputs", folder=folder, base=base, outputs=outputs)
    return TFileConversion(folder, manifest)


def open_named(name):
    """The conversion that the name a user gave belongs to: one of its
    MAT-files, or the FIFF file it was converted from."""
    path = os.path.abspath(os.fspath(name))
    folder, base = os.path.split(path)
    if os.path.isfile(path) and is_mat_file(path):
        part = TPart(path)
        return TFileConversion(folder, part.manifest, part)
    if MAT_FILE.match(base):
        refuse("noSuchFile" if not os.path.exists(path) else "notMatFile", path=path)
    return open_source(folder, base)


def follow(last, base, key, known):
    """The conversion named BASE beside LAST, refused in KEY's words when it
    cannot be used, or when it is one of KNOWN already."""
    try:
        conversion = open_base(last.folder, base)
    except TLoadError as error:
        refuse(key, names=last.names, base=base, reason=str(error))
    if any(p.path in known for p in conversion.parts):
        refuse("loop", folder=last.folder)
    known.update(p.path for p in conversion.parts)
    return conversion


def find_earlier(conversion, known):
    """The conversion before CONVERSION in its split set: the one its
    Manifest names, else the one whose Manifest says it goes on in it."""
    if conversion.previous:
        return follow(conversion, conversion.previous, "begins", known)
    names = [n for n in sorted(os.listdir(conversion.folder))
             if MAT_FILE.match(n) and os.path.join(conversion.folder, n) not in known]
    found = manifests_in(conversion.folder, names, lambda m: m.next == conversion.base)
    sources = {}
    for name, manifest in found.items():
        sources.setdefault(manifest.source, []).append(name)
    if len(sources) > 1:
        refuse("manyEarlier", folder=conversion.folder, source=conversion.source,
               groups=groups([text_of_value(names) for names in sources.values()]))
    manifest = choose_conversion(conversion.folder, found, next(iter(sources), ""))
    if manifest is None:
        return None
    earlier = TFileConversion(conversion.folder, manifest)
    if any(p.path in known for p in earlier.parts):
        refuse("loop", folder=conversion.folder)
    known.update(p.path for p in earlier.parts)
    return earlier


def find_recording(name):
    """Every conversion of the recording NAME belongs to, in order, checked
    to be one measurement."""
    chain = [open_named(name)]
    known = {p.path for p in chain[0].parts}
    while True:
        earlier = find_earlier(chain[0], known)
        if earlier is None:
            break
        chain.insert(0, earlier)
    while chain[-1].next:
        chain.append(follow(chain[-1], chain[-1].next, "continues", known))
    check_one_measurement(chain)
    return chain


def check_one_measurement(chain):
    ids = {}
    for conversion in chain:
        ids.setdefault(conversion.meas_id, []).append(conversion.names[0])
    if len(ids) > 1:
        refuse("differentMeasurements",
               groups=groups([piece("measurementGroup", names=names, id=mid) for mid, names in ids.items()]))
    first = chain[0].parts[0]
    for conversion in chain:
        for part in conversion.parts:
            if part.labels != first.labels:
                refuse("otherChannels", part=part.name, first=first.name)
            if part.sfreq != first.sfreq:
                refuse("otherRate", part=part.name, rate=part.sfreq, first=first.name, firstRate=first.sfreq)
