"""Small synthetic recordings written as the converter writes them, and the
table of loader cases on them: one file, numbered parts with skips inside
and between them, a hundred parts and more, split sets converted in
separate runs, and the sets that must be refused."""
import os
import shutil

import numpy as np
import scipy.io

from loader_cases import TCase
from mat_fixtures import HEADER_TEXT_BYTES, cell, manifest_text, placement, spoil_raw_data, stretches_of, write_mat

# label, MNE type word, unit of raw_data x CalXRnge, coil type, and what
# FieldTrip calls it: its type word, its SI unit, and the MAT unit per SI unit.
CHANNELS = [
    ("MEG 0113", "grad", "fT/cm", 3012, "megplanar", "T/m", 1e13),
    ("MEG 0112", "grad", "fT/cm", 3012, "megplanar", "T/m", 1e13),
    ("MEG 0111", "mag", "fT", 3024, "megmag", "T", 1e15),
    ("EEG 001", "eeg", "uV", 1, "eeg", "V", 1e6),
    # Longer than the eight characters ChanName keeps: the loaders take ChanLabels.
    ("EOG 061 vertical", "eog", "V", 1, "eog", "V", 1.0),
    ("STI 014", "stim", "", 0, "digital trigger", "unknown", 1.0),
]
SAMPLE_CLASSES = {"int16": np.int16, "int32": np.int32, "single": np.float32, "double": np.float64}
MEG2HEAD = np.array([[0.0, -1.0, 0.0, 0.01, 0.0, 1.0, 0.0, -0.02],
                     [1.0, 0.0, 0.0, 0.02, -1.0, 0.0, 0.0, 0.01],
                     [0.0, 0.0, 1.0, 0.03, 0.0, 0.0, 1.0, -0.03]])
RUN_A = "20041005T000703-4711-9f3a1c7e"
RUN_B = "20041005T000911-4712-0b5d2e61"


class TFiffFile:
    """One FIFF file of a recording and how it was converted: COLUMNS per
    numbered part (a number: one MAT-file), in the conversion run RUN, its
    outputs named as the converter names them (FROM_DISK: always numbered,
    after the name without its last four characters)."""

    def __init__(self, name, columns, run=RUN_A, parts=None, meas_id=None, from_disk=False):
        self.name, self.columns, self.run = name, columns, run
        self.part_runs = parts or {}    # part number -> another run
        self.meas_id = meas_id
        self.from_disk = from_disk

    def source(self):
        """The name SourceFile gives: a compressed file's without ".gz"."""
        return self.name[:-3] if self.name.endswith(".gz") else self.name

    def base(self):
        if self.from_disk:
            return self.name[:max(len(self.name) - 4, 0)]
        dot = self.source().rfind(".")
        return self.source() if dot < 0 else self.source()[:dot]

    def mat_names(self):
        if not isinstance(self.columns, list):
            return [self.base() + ".mat"]
        return [f"{self.base()}_{n:02d}.mat" for n in range(1, len(self.columns) + 1)]

    def column_counts(self):
        return self.columns if isinstance(self.columns, list) else [self.columns]


class TSyntheticRecording:
    """The truth a fixture renders: which sample numbers the recording
    holds, the stored value of each, and its measurement facts."""

    def __init__(self, held, first_sample=1000, skips=(), sfreq=100.0, sample_class="int16", seed=1):
        rng = np.random.default_rng(seed)
        self.sfreq = sfreq
        numbers, sample = [], first_sample
        skips = dict(skips)  # held sample index after which -> missing count
        for index in range(held):
            numbers.append(sample)
            sample += 1 + skips.get(index, 0)
        self.samples = np.array(numbers)
        kind = SAMPLE_CLASSES[sample_class]
        values = rng.integers(-30000, 30000, size=(len(CHANNELS), held))
        self.raw = values.astype(kind) if kind in (np.int16, np.int32) else (values / 7).astype(kind)
        self.calibration = rng.uniform(0.01, 3.0, len(CHANNELS)).astype(np.float32).astype(float)
        self.meas_id = "1038942070.720100-0x12345678"
        self.meas_date = "2002-12-03T19:01:10.720100Z"
        points = rng.normal(0, 0.08, size=(5, 3))
        self.dig = (points, np.array([[1, 1], [1, 2], [1, 3], [2, 1], [4, 1]], dtype=float))
        stimulus = self.samples[::7][1:]
        self.events = np.column_stack([stimulus, np.zeros(len(stimulus)), 1 + np.arange(len(stimulus)) % 3])
        start = first_sample / sfreq
        span = (self.samples[-1] - first_sample) / sfreq
        # onset from the recording's first sample, duration, label
        self.annotations = [(0.25 * span, 0.05, "BAD_blink"), (0.5 * span, 0.0, "start of task"),
                            (0.8 * span, 0.1, "BAD_blink")]
        self.first_time = start

    # --- the files ---

    def write(self, folder, files, boundary_gap_rows=False, overlap=None, spoil=(), previous=False,
              continues_in="", edit=None):
        """The conversions of FILES into FOLDER. boundary_gap_rows also lists
        a skip that falls between two parts as a DataGaps row after the last
        column of the earlier part; overlap (part name, samples) starts that
        part earlier than it is; spoil names parts whose raw_data must not be
        read; previous has each file's Manifest name the previous file's
        outputs too, as for a file that names the one before it;
        continues_in is the base the last file's Manifest says the recording
        goes on in; edit(name, fields) gives the Manifest of each part from
        the fields it would have: fields, a text, or None for none."""
        os.makedirs(folder, exist_ok=True)
        start = 0
        for index, fiff in enumerate(files):
            counts = fiff.column_counts()
            taken = slice(start, start + sum(counts))
            samples = self.samples[taken]
            places = placement(samples, counts)
            column = start
            following = files[index + 1] if index + 1 < len(files) else None
            before = files[index - 1].base() if previous and index else ""
            for number, (name, count, (first, gaps)) in enumerate(zip(fiff.mat_names(), counts, places), 1):
                if boundary_gap_rows and column + count < len(self.samples):
                    missing = self.samples[column + count] - self.samples[column + count - 1] - 1
                    if missing:
                        gaps = np.vstack([gaps, [count, missing]])
                shift = overlap[1] if overlap and overlap[0] == name else 0
                run = fiff.part_runs.get(number, fiff.run)
                variables = self.variables(fiff, slice(column, column + count), first - shift, gaps,
                                           following and following.name, samples)
                manifest = manifest_text(
                    run=run, source=fiff.source(), base=fiff.base(), files=fiff.mat_names(), part=number,
                    stretches=stretches_of(self.samples[column:column + count] - shift),
                    next=following.base() if following else continues_in, previous=before, edit=edit and
                    (lambda fields, name=name: edit(name, fields)))
                if manifest is not None:
                    variables["Manifest"] = manifest
                path = os.path.join(folder, name)
                write_mat(path, variables, run)
                if name in spoil:
                    spoil_raw_data(path)
                column += count
            start += sum(counts)

    def variables(self, fiff, columns, first, gaps, following, file_samples):
        labels = [c[0] for c in CHANNELS]
        points, kinds = self.dig
        in_file = (self.events[:, 0] >= file_samples[0]) & (self.events[:, 0] <= file_samples[-1])
        variables = {
            "ChInform": np.zeros((12, len(CHANNELS))),
            "DigitPts": points,
            "MEG2HEAD": MEG2HEAD,
            "ChanName": cell([label[:8] for label in labels]),
            "BadChanl": np.array([[3.0]]),
            "BadNames": cell([labels[2]]),
            "ExamDate": "2002/12/04 04:01:10",
            "Examinee": "",
            "CalXRnge": np.concatenate([self.calibration, [self.sfreq]])[None, :],
            "raw_data": self.raw[:, columns],
            "ChanLabels": cell(labels),
            "ChanTypes": cell([c[1] for c in CHANNELS]),
            "ChanUnits": cell([c[2] for c in CHANNELS]),
            "CoilTypes": np.array([[float(c[3]) for c in CHANNELS]]),
            "FirstSample": np.array([[first]]),
        }
        if len(gaps):
            variables["DataGaps"] = gaps
        variables.update({
            # Each file counts the onsets from its own first sample.
            "AnnotOnsets": np.array([[a[0] - (file_samples[0] - self.samples[0]) / self.sfreq]
                                     for a in self.annotations]),
            "AnnotDurations": np.array([[a[1]] for a in self.annotations]),
            "AnnotLabels": cell([a[2] for a in self.annotations]),
            "EventList": self.events[in_file],
            "DigitKinds": kinds,
            "MeasDateUTC": self.meas_date,
            "SourceFile": fiff.name,
        })
        if following:
            variables["NextFile"] = following
        variables["MeasId__"] = fiff.meas_id or self.meas_id
        return variables

    # --- what a load must give ---

    def expect(self, channels=None, samples=None, fill=None):
        labels = [c[0] for c in CHANNELS]
        rows = [labels.index(c) for c in channels] if channels else list(range(len(labels)))
        low, high = samples if samples else (self.samples[0], self.samples[-1])
        chosen = np.nonzero((self.samples >= low) & (self.samples <= high))[0]
        numbers = self.samples[chosen]
        values = self.raw[rows][:, chosen].astype(float) * self.calibration[rows, None]
        breaks = np.nonzero(np.diff(numbers) > 1)[0]
        if fill is None:
            data, columns = values, numbers
            gaps = [[b + 1, numbers[b + 1] - numbers[b] - 1] for b in breaks]
        else:
            columns = np.arange(numbers[0], numbers[-1] + 1)
            data = np.full((len(rows), len(columns)), float(fill))
            data[:, numbers - numbers[0]] = values
            gaps = [[numbers[b] - numbers[0] + 1, numbers[b + 1] - numbers[b] - 1] for b in breaks]
        window = (numbers[0], numbers[-1]) if samples else None
        events = self.events if window is None else \
            self.events[(self.events[:, 0] >= window[0]) & (self.events[:, 0] <= window[1])]
        annotations = [(onset + self.first_time, duration, label) for onset, duration, label in self.annotations]
        if window:
            annotations = [a for a in annotations
                           if a[0] <= window[1] / self.sfreq and a[0] + a[1] >= window[0] / self.sfreq]
        points, kinds = self.dig
        expected = {
            "data": data, "time": columns / self.sfreq,
            "label": cell([labels[r] for r in rows]).T,
            "type": cell([CHANNELS[r][1] for r in rows]).T,
            "unit": cell([CHANNELS[r][2] for r in rows]).T,
            "coil": np.array([float(CHANNELS[r][3]) for r in rows]),
            "fsample": self.sfreq, "first_sample": float(numbers[0]),
            "gaps": np.array(gaps, dtype=float).reshape(-1, 2),
            "annot_onset": np.array([a[0] for a in annotations]),
            "annot_duration": np.array([a[1] for a in annotations]),
            "annot_label": cell([a[2] for a in annotations]).T,
            "events": events.reshape(-1, 3),
            "dig_points": points, "dig_kind": kinds[:, 0], "dig_number": kinds[:, 1],
            "meas_date_utc": self.meas_date,
            "meg2head": np.vstack([MEG2HEAD[:, :4], [0, 0, 0, 1]]), "head2mri": np.zeros((0, 0)),
            "bads": cell([labels[2]]).T,
        }
        expected.update(self.expect_fieldtrip(rows, numbers, columns, data, fill, events, annotations))
        return expected

    def expect_fieldtrip(self, rows, numbers, columns, data, fill, events, annotations):
        """FieldTrip's view: one trial per stretch without missing samples,
        sample numbers counted from 1 at the recording's first sample, data
        in SI units; trigger events named after the stimulus channel, and
        the annotations as events of their own."""
        origin = self.samples[0]
        if fill is None:
            breaks = np.nonzero(np.diff(numbers) > 1)[0]
            starts, ends = np.concatenate([[0], breaks + 1]), np.concatenate([breaks, [len(numbers) - 1]])
            trials = np.column_stack([starts + 1, ends + 1]).astype(float)
            sampleinfo = (np.column_stack([numbers[starts], numbers[ends]]) - origin + 1).astype(float)
        else:
            trials = np.array([[1.0, data.shape[1]]])
            sampleinfo = (np.array([[numbers[0], numbers[-1]]]) - origin + 1).astype(float)
        labels = [c[0] for c in CHANNELS]
        types, samples, values, durations, offsets = [], [], [], [], []
        for sample, _, value in events:
            types.append("STI 014"), samples.append(sample - origin + 1), values.append(float(value))
            durations.append(np.zeros((0, 0))), offsets.append(np.zeros((0, 0)))
        for onset, duration, label in annotations:
            types.append("annotation"), samples.append(round((onset - self.first_time) * self.sfreq) + 1)
            values.append(label), durations.append(float(round(duration * self.sfreq))), offsets.append(0.0)
        order = np.argsort(np.array(samples, dtype=float), kind="stable")

        def column_cell(items):
            result = np.empty((len(items), 1), dtype=object)
            for i, item in enumerate(items):
                result[i, 0] = item
            return result

        return {
            "ft_trials": trials.reshape(-1, 2), "ft_sampleinfo": sampleinfo.reshape(-1, 2),
            "ft_time": (columns - origin) / self.sfreq,
            "ft_scale": np.array([CHANNELS[r][6] for r in rows]),
            "hdr_label": cell(labels).T,
            "hdr_chantype": cell([c[4] for c in CHANNELS]).T,
            "hdr_chanunit": cell([c[5] for c in CHANNELS]).T,
            "hdr_nsamples": float(self.samples[-1] - origin + 1),
            "ev_type": column_cell([types[i] for i in order]),
            "ev_sample": np.array([samples[i] for i in order], dtype=float),
            "ev_value": column_cell([values[i] for i in order]),
            "ev_duration": column_cell([durations[i] for i in order]),
            "ev_offset": column_cell([offsets[i] for i in order]),
        }


# --- the fixtures and the cases on them ---

def build_fixtures():
    """name -> (model, files, write options)."""
    gap_inside_and_between = TSyntheticRecording(60, first_sample=250, skips={9: 1, 27: 7, 39: 5},
                                                 sample_class="int32", seed=2)
    parts = [TFiffFile("run1.fif", [20, 20, 20])]
    split = TSyntheticRecording(90, first_sample=4000, skips={62: 11}, sample_class="int16", seed=3)
    split_files = [TFiffFile("run_raw.fif", [20, 20, 20], RUN_A),
                   TFiffFile("run_raw-1.fif", [15, 15], RUN_B)]
    decoy = (TFiffFile("decoy.fif", 90, RUN_B), {"continues_in": "run_raw-1"})
    names = TSyntheticRecording(40, first_sample=1000, sample_class="int16", seed=6)
    single = [TFiffFile("run1.fif", 40)]
    return {
        "single": (TSyntheticRecording(40, sample_class="single", seed=4),
                   [TFiffFile("run1.fif.gz", 40)], {}),
        "parts": (gap_inside_and_between, parts, {}),
        "parts_boundary_rows": (gap_inside_and_between, parts, {"boundary_gap_rows": True}),
        "hundred_parts": (TSyntheticRecording(202, first_sample=0, sample_class="double", seed=5),
                          [TFiffFile("long.fif", [2] * 101)], {}),
        "split": (split, split_files, {}),
        # The window of the selection cases lies in run_raw_03 and run_raw-1_01.
        "split_spoiled": (split, split_files, {"spoil": ("run_raw_01.mat", "run_raw_02.mat",
                                                         "run_raw-1_02.mat")}),
        "missing_part": (gap_inside_and_between, parts, {"remove": ("run1_02.mat",)}),
        "two_runs": (gap_inside_and_between, [TFiffFile("run1.fif", [20, 20, 20], parts={3: RUN_B})], {}),
        "two_measurements": (split, [split_files[0], TFiffFile("run_raw-1.fif", [15, 15], RUN_B,
                                                               meas_id="1038942999.000001-0x0badcafe")], {}),
        "next_missing": (split, split_files, {"remove": ("run_raw-1_01.mat", "run_raw-1_02.mat")}),
        "overlap": (gap_inside_and_between, parts, {"overlap": ("run1_03.mat", 10)}),
        "single_and_parts": (gap_inside_and_between, parts, {"also": [TFiffFile("run1.fif", 60, RUN_B)]}),
        # The outputs of several FIFF files in a folder with a dot in its name,
        # named as the converter names them: run2.fiff from disk is cut by
        # four characters (run2._01.mat) beside run2.fif's run2.mat, and
        # recording, without extension, from disk gives recor_01.mat.
        "names.v2": (names, [TFiffFile("run1.fiff", [20, 20])], {"also": [
            TFiffFile("run2.fiff", [25, 15], RUN_B, from_disk=True), TFiffFile("run2.fif", 40),
            TFiffFile("recording", [10, 30], from_disk=True), TFiffFile("rec", 40),
            TFiffFile("long_raw.fif.gz", 40, RUN_B)]}),
        "split_from_disk": (split, [TFiffFile("run_raw.fiff", [20, 20, 20], from_disk=True),
                                    TFiffFile("run_raw-1.fiff", [15, 15], RUN_B, from_disk=True)], {}),
        "strangers": (gap_inside_and_between, parts, {"strangers": True}),
        "renamed": (gap_inside_and_between, parts, {"copies": {"second part.mat": "run1_02.mat"}}),
        # Files of a split set that name the one before them, beside a
        # conversion of another file that says it goes on in the second.
        "previous_decoy": (split, split_files, {"previous": True, "also": [decoy]}),
        "decoy": (split, split_files, {"also": [decoy]}),
        "previous_missing": (split, split_files, {"previous": True, "remove": (
            "run_raw_01.mat", "run_raw_02.mat", "run_raw_03.mat")}),
        "parts_disagree": (gap_inside_and_between, parts, {"edit": lambda name, fields: dict(
            fields, part=3) if name == "run1_02.mat" else fields}),
        "no_manifest": (names, single, {"edit": lambda name, fields: None}),
        "manifest_format_2": (names, single, {"edit": lambda name, fields: dict(fields, format=2)}),
        "manifest_not_json": (names, single, {"edit": lambda name, fields: "{format: 1}"}),
        "manifest_without_stretches": (names, single, {"edit": lambda name, fields: {
            k: v for k, v in fields.items() if k != "stretches"}}),
        "short_stretches": (names, single, {"edit": lambda name, fields: dict(fields, stretches=[[1, 39, 1000]])}),
    }


CASES = [
    TCase("single by its MAT-file", "single", "run1.mat"),
    TCase("single by the compressed FIFF file's name", "single", "run1.fif.gz"),
    TCase("single as FieldTrip data", "single", "run1.mat", fieldtrip=True),
    TCase("unknown channel", "single", "run1.mat", refusal=["'MEG 9999'"], channels=["EEG 001", "MEG 9999"]),
    TCase("seconds outside the recording", "single", "run1.mat", refusal=["no sample lies within"],
          samples=(2000, 2100)),
    TCase("parts with skips inside and between them", "parts", "run1_02.mat"),
    TCase("parts with skips filled", "parts", "run1.fif", fill=float("nan")),
    TCase("parts as FieldTrip trials", "parts", "run1_03.mat", fieldtrip=True),
    TCase("parts as one filled FieldTrip trial", "parts", "run1_01.mat", fieldtrip=True, fill=float("nan")),
    TCase("skip between parts listed after the last column", "parts_boundary_rows", "run1_01.mat"),
    TCase("seconds across a skip, filled", "parts", "run1_01.mat", samples=(270, 300), fill=0.0),
    TCase("hundred and one parts in numeric order", "hundred_parts", "long_100.mat"),
    TCase("split set from a later file's part", "split", "run_raw-1_02.mat"),
    TCase("split set from the first file's FIFF name", "split", "run_raw.fif"),
    TCase("split set as FieldTrip data", "split", "run_raw_02.mat", fieldtrip=True),
    TCase("channels and seconds across files, reading only their parts", "split_spoiled", "run_raw_01.mat",
          channels=["EEG 001", "MEG 0113", "STI 014"], samples=(4045, 4070)),
    TCase("a spoiled part is read when its seconds are asked", "split_spoiled", "run_raw_03.mat",
          refusal=["run_raw_02.mat: raw_data cannot be read"], samples=(4030, 4050)),
    TCase("missing part", "missing_part", "run1_01.mat", refusal=["run1_02.mat", "missing"]),
    TCase("parts of two runs", "two_runs", "run1_01.mat",
          refusal=["different conversion runs", "run1_03.mat", RUN_B, RUN_A]),
    TCase("split set of two measurements", "two_measurements", "run_raw_01.mat",
          refusal=["different measurements", "run_raw_01.mat", "run_raw-1_01.mat"]),
    TCase("split set whose next file is not converted", "next_missing", "run_raw_02.mat",
          refusal=["continues in the conversion named run_raw-1,", "run_raw-1.mat, run_raw-1_01.mat"]),
    TCase("parts that overlap", "overlap", "run1_01.mat", refusal=["run1_03.mat", "run1_02.mat"]),
    TCase("single file beside numbered parts, by the FIFF name", "single_and_parts", "run1.fif",
          refusal=["run1.mat", "run1_01.mat"]),
    TCase("single file beside numbered parts, by its own name", "single_and_parts", "run1.mat"),
    TCase("numbered parts beside a single file, by a part's name", "single_and_parts", "run1_02.mat"),
    TCase("a .fiff file's numbered parts, by its name", "names.v2", "run1.fiff"),
    TCase("a .fiff file's parts from disk, by its name, beside the like-named run2.mat", "names.v2", "run2.fiff"),
    TCase("a .fiff file's parts from disk, by a part", "names.v2", "run2._02.mat"),
    TCase("a .fif file's single beside the like-named parts from disk, by its name", "names.v2", "run2.fif"),
    TCase("a file without extension, its parts from disk cut into its name", "names.v2", "recording"),
    TCase("a file without extension, its single", "names.v2", "rec"),
    TCase("a compressed file's single, by the name without .gz", "names.v2", "long_raw.fif"),
    TCase("split set converted from disk, from its last part", "split_from_disk", "run_raw-1._02.mat"),
    TCase("parts among files that are not converted recordings, by the FIFF name", "strangers", "run1.fif"),
    TCase("parts among files that are not converted recordings, by a part", "strangers", "run1_03.mat"),
    TCase("a renamed part brings the parts its Manifest names", "renamed", "second part.mat"),
    TCase("split set whose files name the one before, beside another claiming to come before",
          "previous_decoy", "run_raw-1_02.mat"),
    TCase("conversions of two FIFF files say they come before the same file", "decoy", "run_raw-1_01.mat",
          refusal=["conversions of different FIFF files say the recording continues in run_raw-1.fif",
                   "decoy.mat", "run_raw_01.mat, run_raw_02.mat, run_raw_03.mat"]),
    TCase("split set whose earlier file is not converted", "previous_missing", "run_raw-1_01.mat",
          refusal=["begins in the conversion named run_raw,", "run_raw.mat, run_raw_01.mat"]),
    TCase("parts whose Manifests disagree", "parts_disagree", "run1_01.mat",
          refusal=["disagree on the parts of run1"]),
    TCase("a MAT-file of an older conversion, without a Manifest", "no_manifest", "run1.mat",
          refusal=["run1.mat: holds no Manifest; convert its FIFF file again"]),
    TCase("a Manifest of a later format", "manifest_format_2", "run1.mat",
          refusal=["run1.mat: its Manifest is of format 2"]),
    TCase("a Manifest that is not JSON", "manifest_not_json", "run1.mat", refusal=["not a JSON object"]),
    TCase("a Manifest without stretches", "manifest_without_stretches", "run1.mat",
          refusal=['"stretches" is missing or not a list']),
    TCase("stretches that do not cover raw_data", "short_stretches", "run1.mat",
          refusal=["stretches do not cover the 40 columns of raw_data"]),
]


def write_synthetic_fixtures(directory):
    """Writes every fixture; returns name -> model."""
    models = {}
    for name, (model, files, options) in build_fixtures().items():
        folder = os.path.join(directory, "fixtures", name)
        options = dict(options)
        removed = options.pop("remove", ())
        also = options.pop("also", [])
        strangers = options.pop("strangers", False)
        copies = options.pop("copies", {})
        model.write(folder, files, **options)
        for extra in also:
            extra, extra_options = extra if isinstance(extra, tuple) else (extra, {})
            model.write(folder, [extra], **extra_options)
        for gone in removed:
            os.remove(os.path.join(folder, gone))
        for copy, original in copies.items():
            shutil.copyfile(os.path.join(folder, original), os.path.join(folder, copy))
        if strangers:
            write_strangers(folder)
        models[name] = model
    return models


def write_strangers(folder):
    """Files beside run1_01.mat ... run1_03.mat that a loader must pass
    over: named like outputs of run1.fif but not ours, or not readable. A
    compressed MAT-file holds a Manifest that would claim run1.fif for a
    run of its own: a loader that inflated it would refuse the set."""
    with open(os.path.join(folder, "run1_04.mat"), "wb") as f:
        f.write(b"not a MAT-file, though named like one" * 8)
    os.mkdir(os.path.join(folder, "run1_05.mat"))
    with open(os.path.join(folder, "run1_01.mat"), "rb") as f:
        cut = f.read()
    with open(os.path.join(folder, "run1_06.mat"), "wb") as f:
        f.write(cut[:len(cut) // 2])
    os.symlink("nowhere.mat", os.path.join(folder, "run1_07.mat"))
    with open(os.path.join(folder, "run1.mat"), "wb") as f:   # a MAT-file of version 7.3 (HDF5)
        f.write(b"MATLAB 7.3 MAT-file, Platform: GLNXA64".ljust(HEADER_TEXT_BYTES) + bytes(8) + b"\x00\x02IM"
                + bytes(512))
    scipy.io.savemat(os.path.join(folder, "r.mat"), {"x": np.arange(3.0)})
    hidden = manifest_text(run="20030101T000000-1-00000000", source="run1.fif", base="run", files=["run.mat"],
                           part=1, stretches=[], next="run1")
    scipy.io.savemat(os.path.join(folder, "run.mat"), {"Manifest": hidden, "raw_data": np.zeros((6, 0))},
                     do_compression=True)
