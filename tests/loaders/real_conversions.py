"""Real conversions as loader cases: FIFF files written by fiffgen and by
MNE-Python, converted by the quorvel program, and what the loaders must give
taken from MNE-Python's reading of the FIFF files: raw_data x CalXRnge as
the converter writes them against MNE's data in the MAT-files' units, the
sample numbers and times, the skipped samples, the annotations and events,
and the chosen channels and seconds. Every variable the loaders read is the
converter's own, so these cases check the converter and the loaders together."""
import gzip
import os
import shutil
import struct
import subprocess

import mne
import numpy as np
import scipy.io

from loader_cases import TCase
from mat_fixtures import cell

F = mne.io.constants.FIFF
MEASURING_KINDS = (F.FIFFV_MEG_CH, F.FIFFV_REF_MEG_CH, F.FIFFV_EEG_CH)
# SI unit of the record -> the unit of raw_data x CalXRnge and its factor,
# for the channels that measure fields and potentials.
MAT_UNITS = {F.FIFF_UNIT_T: ("fT", 1e15), F.FIFF_UNIT_T_M: ("fT/cm", 1e13), F.FIFF_UNIT_V: ("uV", 1e6)}
SI_UNITS = {F.FIFF_UNIT_V: "V", F.FIFF_UNIT_T: "T", F.FIFF_UNIT_T_M: "T/m", F.FIFF_UNIT_AM: "Am",
            F.FIFF_UNIT_CEL: "K", F.FIFF_UNIT_A: "A", F.FIFF_UNIT_PA: "Pa", F.FIFF_UNIT_M: "m",
            F.FIFF_UNIT_SEC: "s"}


def mat_unit(channel):
    """The unit of a channel's raw_data x CalXRnge, and MNE's value times what."""
    if channel["kind"] in MEASURING_KINDS and channel["unit"] in MAT_UNITS:
        return MAT_UNITS[channel["unit"]]
    return SI_UNITS.get(channel["unit"], ""), 1.0


def skipped(raw):
    """Where MNE's recording holds zeros for a data skip, as a mask of the
    samples it really holds."""
    held = np.ones(raw.n_times, dtype=bool)
    origin = raw.first_samp if raw.annotations.orig_time is not None else 0
    for a in raw.annotations:
        if a["description"] == "BAD_ACQ_SKIP":
            start = round(a["onset"] * raw.info["sfreq"]) - origin
            held[start:start + round(a["duration"] * raw.info["sfreq"])] = False
    return held


class TMneRecording:
    """What MNE-Python reads from a FIFF file (or split set), in the terms a
    loaded recording gives."""

    def __init__(self, fif):
        raw = mne.io.read_raw_fif(fif, preload=True)
        self.raw = raw
        self.sfreq = raw.info["sfreq"]
        held = skipped(raw)
        self.samples = raw.first_samp + np.nonzero(held)[0]
        units = [mat_unit(ch) for ch in raw.info["chs"]]
        self.units = [u for u, _ in units]
        self.values = raw.get_data()[:, held] * np.array([f for _, f in units])[:, None]
        self.labels = raw.ch_names
        self.types = raw.get_channel_types()
        self.coils = [float(ch["coil_type"]) for ch in raw.info["chs"]]
        try:
            self.events = mne.read_events(fif)
        except ValueError:  # no event list
            self.events = np.zeros((0, 3), dtype=int)

    def expect(self, channels=None, samples=None, fill=None):
        if fill is not None:
            raise ValueError("the real cases leave the skipped samples out")
        rows = [self.labels.index(c) for c in channels] if channels else list(range(len(self.labels)))
        low, high = samples if samples else (self.samples[0], self.samples[-1])
        chosen = np.nonzero((self.samples >= low) & (self.samples <= high))[0]
        numbers = self.samples[chosen]
        breaks = np.nonzero(np.diff(numbers) > 1)[0]
        # On the axis of time (sample / sfreq): MNE's onsets, the acquisition's
        # skips left out; those that reach into the samples given.
        kept = [a for a in self.raw.annotations if a["description"] != "BAD_ACQ_SKIP"
                and a["onset"] <= high / self.sfreq and a["onset"] + a["duration"] >= low / self.sfreq]
        events = self.events[(self.events[:, 0] >= low) & (self.events[:, 0] <= high)]
        return {
            "annot_onset": np.array([a["onset"] for a in kept], dtype=float),
            "annot_duration": np.array([a["duration"] for a in kept], dtype=float),
            "annot_label": cell([a["description"] for a in kept]).T,
            "events": events.astype(float),
            "data": self.values[rows][:, chosen], "time": numbers / self.sfreq,
            "label": cell([self.labels[r] for r in rows]).T,
            "type": cell([self.types[r] for r in rows]).T,
            "unit": cell([self.units[r] for r in rows]).T,
            "coil": np.array([self.coils[r] for r in rows]),
            "fsample": self.sfreq, "first_sample": float(numbers[0]),
            "gaps": np.array([[b + 1, numbers[b + 1] - numbers[b] - 1] for b in breaks], dtype=float).reshape(-1, 2),
        }


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(command)}: status {done.returncode}\n{done.stderr}")


def convert_each(quorvel, fifs, *options):
    """Each FIFF file converted by its own process, as a batch would."""
    for fif in fifs:
        run(quorvel, "convert", *options, fif)


# A file this large is converted from disk, its outputs always numbered.
FROM_DISK_BYTES = 300000000
FIFF_NOP = 108


def stretched(source, target):
    """A copy of SOURCE grown to the size read from disk by a no-operation
    tag over the rest of it, a hole in the file, so it takes no space."""
    shutil.copyfile(source, target)
    size = os.path.getsize(target)
    with open(target, "ab") as f:
        f.write(struct.pack(">iiii", FIFF_NOP, 0, FROM_DISK_BYTES - size - 16, 0))
    os.truncate(target, FROM_DISK_BYTES)


def fiffgen_parts_with_skip(folder, quorvel, fiffgen):
    """40 s, converted in 20 MB parts; the skip lies inside the first part."""
    fif = os.path.join(folder, "rec_raw.fif")
    run(fiffgen, "--seconds", "40", "--eeg", "4", "--skip", "3", "--annotations", "--events", fif)
    convert_each(quorvel, [fif], "--max-size", "20")
    return fif


def mne_split_set(folder, quorvel, fiffgen):
    """A recording MNE-Python crops (so its first sample is not 0) and saves
    as a split set of its own naming; each file converted on its own."""
    source = os.path.join(folder, "source.fif")
    run(fiffgen, "--seconds", "8", "--eeg", "2", source)
    fif = os.path.join(folder, "mne_split_raw.fif")
    raw = mne.io.read_raw_fif(source)
    raw.set_annotations(mne.Annotations([1.0, 4.5], [0.5, 0.0], ["BAD_blink", "response"],
                                        orig_time=raw.info["meas_date"]))
    raw.crop(0.5).save(fif, split_size="2MB", buffer_size_sec=0.25, fmt="short")
    os.remove(source)
    convert_each(quorvel, mne.io.read_raw_fif(fif).filenames)
    return fif


def names_of_every_kind(folder, quorvel, fiffgen):
    """One recording under names of every kind, in a folder with a dot in
    its name: run1.fiff (run1.mat), recording without extension
    (recording.mat), gz_raw.fif.gz compressed (gz_raw.mat); and from disk,
    in a folder of its own, run1.fiff (run1._01.mat, its last four
    characters cut) and recording (recor_01.mat)."""
    source = os.path.join(folder, "source.fif")
    run(fiffgen, "--seconds", "6", "--eeg", "2", "--skip", "1", "--annotations", "--events", source)
    for name in ("run1.fiff", "recording"):
        shutil.copyfile(source, os.path.join(folder, name))
    with open(source, "rb") as plain, gzip.open(os.path.join(folder, "gz_raw.fif.gz"), "wb") as packed:
        shutil.copyfileobj(plain, packed)
    convert_each(quorvel, [os.path.join(folder, n) for n in ("run1.fiff", "recording", "gz_raw.fif.gz")])
    disk = os.path.join(os.path.dirname(folder), "real_disk.v2")
    os.makedirs(disk)
    for name in ("run1.fiff", "recording"):
        stretched(source, os.path.join(disk, name))
    convert_each(quorvel, [os.path.join(disk, n) for n in ("run1.fiff", "recording")], "--from-disk")
    return source


def readme_recording(folder, quorvel, fiffgen):
    """The run1.fif the README's examples load."""
    fif = os.path.join(folder, "run1.fif")
    run(fiffgen, "--seconds", "25", "--eeg", "4", fif)
    convert_each(quorvel, [fif])
    return fif


REAL_FIXTURES = {"fiffgen_parts_skip": fiffgen_parts_with_skip, "mne_split": mne_split_set,
                 "readme": readme_recording, "real_names.v2": names_of_every_kind}
# Fixtures whose folder another fixture writes, with the same recording.
SAME_RECORDING = {"real_disk.v2": "real_names.v2"}

REAL_CASES = [
    TCase("fiffgen recording in numbered parts with a skip, against MNE", "fiffgen_parts_skip", "rec_raw_02.mat"),
    TCase("fiffgen parts: channels and seconds across the skip and the parts, against MNE", "fiffgen_parts_skip",
          "rec_raw.fif", channels=["STI 014", "MEG 0113", "EEG 002", "MEG 0111"], samples=(19500, 33500)),
    TCase("MNE-Python's split set from its last file, against MNE", "mne_split", "mne_split_raw-2.mat"),
    TCase("fiffgen recording in one MAT-file, against MNE", "readme", "run1.mat"),
    TCase("MNE-Python's split set: seconds in the second file alone, against MNE", "mne_split", "mne_split_raw.mat",
          samples=(2200, 2900), channels=["MEG 2621", "EEG 001"]),
    TCase("converted run1.fiff in a dotted folder, by its FIFF name, against MNE", "real_names.v2", "run1.fiff"),
    TCase("converted recording without extension, by its FIFF name, against MNE", "real_names.v2", "recording"),
    TCase("converted gz_raw.fif.gz, by its FIFF name, against MNE", "real_names.v2", "gz_raw.fif.gz"),
    TCase("converted gz_raw.fif.gz, by its MAT-file, against MNE", "real_names.v2", "gz_raw.mat"),
    TCase("run1.fiff converted from disk, by its FIFF name, against MNE", "real_disk.v2", "run1.fiff"),
    TCase("run1.fiff converted from disk, by its part run1._01.mat, against MNE", "real_disk.v2", "run1._01.mat"),
    TCase("recording converted from disk, by its FIFF name, against MNE", "real_disk.v2", "recording"),
]


def write_real_fixtures(directory, quorvel, fiffgen):
    mne.set_log_level("error")
    models = {}
    for name, write in REAL_FIXTURES.items():
        folder = os.path.join(directory, "fixtures", name)
        os.makedirs(folder)
        fif = write(folder, quorvel, fiffgen)
        models[name] = TMneRecording(fif)
    for name, same in SAME_RECORDING.items():
        models[name] = models[same]
    for name in models:
        folder = os.path.join(directory, "fixtures", name)
        for f in os.listdir(folder):
            if not f.endswith(".mat"):
                os.remove(os.path.join(folder, f))
    return models
