"""The converter against MNE-Python, an independent FIFF reader. FIFF files in
the layouts researchers have, written by fiffgen and by MNE-Python itself,
are converted by the real quorvel program, plain and gzip-compressed; what
scipy loads from each MAT-file must be what MNE reads from the FIFF file: the
raw data times its calibration, the averages, the BEM surfaces and solution,
the bad channels, the measurement date (of the recording, not of its
processing steps), the parts of a split recording and the data around a skip
(and each part's manifest, read by scipy and json and by Octave's load and
jsondecode), and the summary's length of the recording. Files MNE-Python ships (surfaces,
a transformation, fiducials) are another writer's files of other kinds.

    /usr/bin/python3 mne_agreement_test.py PATH/TO/quorvel PATH/TO/fiffgen
"""
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

try:
    import mne
    import numpy as np
    import scipy.io
except ImportError as error:  # a missing reader is a failure, never a skip
    sys.exit(f"mne_agreement_test: MNE-Python and scipy are needed ({error}); "
             "scripts/setup.sh installs them")

QUORVEL = None
FIFFGEN = None

F = mne.io.constants.FIFF
# MNE gives tesla, tesla per metre and volt; the MAT-files fT, fT/cm and µV.
MAT_UNITS_PER_SI = {F.FIFF_UNIT_T: 1e15, F.FIFF_UNIT_T_M: 1e13, F.FIFF_UNIT_V: 1e6}
MEASURING_KINDS = (F.FIFFV_MEG_CH, F.FIFFV_REF_MEG_CH, F.FIFFV_EEG_CH)
# MNE's name for the sample type of a file, and the class of its raw_data.
RAW_DATA_CLASS = {"short": np.int16, "int": np.int32, "single": np.float32, "double": np.float64}
SHOWN_ZONE = datetime.timezone(datetime.timedelta(hours=9))  # dates are shown in UTC+9


def mat_scale(info):
    """Per channel, what turns MNE's value into the MAT-file's: the unit's
    factor for the channels that measure fields and potentials, 1 for the
    others (a stimulus channel's values are plain numbers)."""
    return np.array([MAT_UNITS_PER_SI[ch["unit"]] if ch["kind"] in MEASURING_KINDS else 1.0
                     for ch in info["chs"]])


def is_reference(info):
    return np.array([ch["kind"] == F.FIFFV_REF_MEG_CH for ch in info["chs"]])


def shown_date(meas_date):
    return meas_date.astimezone(SHOWN_ZONE).strftime("%Y/%m/%d %H:%M:%S")


def cell_texts(cell):
    return [str(c[0]) for c in cell[0]]


def whole_number(text):
    return int(text.replace(",", ""))


def total_seconds(log):
    """The length the summary gives: "Total 12.5 sec"."""
    (seconds,) = re.findall(r"^Total ([\d,]+\.\d) sec$", log, re.MULTILINE)
    return float(seconds.replace(",", ""))


def bad_positions(log):
    """The channel numbers of the summary's bad-channel line."""
    (line,) = [line for line in log.splitlines() if re.match(r"(no )?bad channel", line)]
    return [] if line.startswith("no ") else [int(n) for n in line.split(":")[1].split()]


def skipped_samples(raw):
    """(first sample, count) of each data skip in MNE's recording, which
    holds zeros there and marks them with an annotation."""
    sfreq = raw.info["sfreq"]
    origin = raw.first_samp if raw.annotations.orig_time is not None else 0
    return [(round(a["onset"] * sfreq) - origin, round(a["duration"] * sfreq))
            for a in raw.annotations if a["description"] == "BAD_ACQ_SKIP"]


class TConversion:
    """One run of `quorvel convert` on one file, and what scipy loads from
    the MAT-file it wrote: the variables (the last of any repeated name) and
    every variable's name in file order."""

    def __init__(self, fif):
        run = subprocess.run([QUORVEL, "convert", fif], capture_output=True, text=True)
        self.status, self.log, self.errors = run.returncode, run.stdout, run.stderr
        # A compressed file's outputs are named as its content's: x.fif.gz gives x.mat.
        self.mat_path = os.path.splitext(fif[:-3] if fif.endswith(".gz") else fif)[0] + ".mat"
        if self.status == 0:
            self.mat = scipy.io.loadmat(self.mat_path)
            self.names = [name for name, _, _ in scipy.io.whosmat(self.mat_path)]


class AgreementCase(unittest.TestCase):
    """Writes the class's files once, each in a folder of its own, and
    converts each."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.dir.cleanup)

    @classmethod
    def path(cls, name):
        folder = os.path.join(cls.dir.name, os.path.splitext(name)[0])
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, name)

    @classmethod
    def generate(cls, name, *args):
        path = cls.path(name)
        run = subprocess.run([FIFFGEN, *args, path], capture_output=True, text=True)
        if run.returncode != 0:
            raise AssertionError(f"fiffgen {' '.join(args)}: {run.stderr}")
        return path

    @classmethod
    def read_and_convert_each(cls, read):
        """(name, read(path), its conversion) for each file of FILES, written
        by the function FILES gives it."""
        cases = []
        for name, write in cls.FILES.items():
            path = write(cls, name)
            cases.append((name, read(path), TConversion(path)))
        return cases

    def assertConverted(self, conversion):
        self.assertEqual((conversion.status, conversion.errors), (0, ""), conversion.log)

    def check_each(self, check):
        """check(*case) for each case of the class, each file a subtest."""
        for name, *case in self.cases:
            with self.subTest(file=name):
                check(*case)


# --- raw recordings ---

def by_fiffgen(*args):
    return lambda case, name: case.generate(name, *args)


# MNE keeps the microseconds; the MAT-file shows whole seconds, the next day in UTC+9.
MNE_MEAS_DATE = datetime.datetime(2021, 3, 4, 22, 15, 7, 250000, tzinfo=datetime.timezone.utc)


def saved_by_mne(fmt):
    """A recording as a researcher's MNE-Python script saves it: channels
    renamed (two alike in their first 8 characters), bad channels marked out
    of channel order, a measurement date and annotations with their origin
    time, the samples in the given format."""
    def write(case, name):
        source = case.generate(f"source-for-{name}", "--seconds", "1", "--eeg", "4", "--projections",
                               "--mag-coil", "3024")
        raw = mne.io.read_raw_fif(source, preload=True)
        raw.rename_channels({"EEG 003": "EEG 003-left", "EEG 004": "EEG 003-right"})
        raw.info["bads"] = ["EEG 003-right", "MEG 2443", "MEG 0122"]
        raw.set_meas_date(MNE_MEAS_DATE)
        raw.set_annotations(mne.Annotations([0.1, 0.6], [0.2, 0.0], ["BAD_blink", "stimulus"],
                                            orig_time=MNE_MEAS_DATE))
        path = case.path(name)
        raw.save(path, fmt=fmt)
        return path
    return write


def cropped_by_mne(case, name):
    """A recording MNE-Python saves after a researcher crops its first half
    second: its first sample is no longer 0."""
    source = case.generate(f"source-for-{name}", "--seconds", "2", "--eeg", "3", "--events", "--hpi")
    raw = mne.io.read_raw_fif(source, preload=True)
    raw.set_annotations(mne.Annotations([0.75, 1.5], [0.25, 0.1], ["BAD_segment", "response"]))
    raw.crop(0.5, None)
    path = case.path(name)
    raw.save(path)
    return path


class RawRecordings(AgreementCase):
    FILES = {
        "projections_raw.fif": by_fiffgen("--seconds", "1", "--eeg", "4", "--projections", "--mag-coil", "3024",
                                          "--bads", "MEG 0113,EEG 002"),
        "hpi_raw.fif": by_fiffgen("--seconds", "2", "--eeg", "4", "--hpi", "--projections", "--annotations",
                                  "--mag-coil", "3025"),
        "axial_raw.fif": by_fiffgen("--seconds", "1", "--meg", "axial", "--eeg", "4", "--bads", "MEG 001,REF 002"),
        "int32_raw.fif": by_fiffgen("--seconds", "3", "--eeg", "2", "--sample-type", "int32"),
        "float_raw.fif": by_fiffgen("--seconds", "1", "--eeg", "2", "--sample-type", "float", "--sfreq", "600"),
        "double_raw.fif": by_fiffgen("--seconds", "2", "--eeg", "2", "--sample-type", "double"),
        "mne_short_raw.fif": saved_by_mne("short"),
        "mne_int_raw.fif": saved_by_mne("int"),
        "mne_single_raw.fif": saved_by_mne("single"),
        "mne_double_raw.fif": saved_by_mne("double"),
        # The date as the seconds alone (older converters); a processing
        # history whose records carry dates of their own (Maxwell filtering).
        "seconds_raw.fif": by_fiffgen("--seconds", "1", "--eeg", "2", "--date-seconds"),
        "sss_raw.fif": by_fiffgen("--seconds", "1", "--eeg", "2", "--history", "--hpi", "--projections"),
        # gzip-compressed, by fiffgen and by MNE-Python itself.
        "hpi_raw.fif.gz": by_fiffgen("--seconds", "2", "--eeg", "4", "--hpi", "--projections", "--annotations",
                                     "--history"),
        "mne_short_raw.fif.gz": saved_by_mne("short"),
        "events_raw.fif": by_fiffgen("--seconds", "2", "--eeg", "2", "--events", "--hpi"),
        "mne_cropped_raw.fif": cropped_by_mne,
    }

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.cases = cls.read_and_convert_each(lambda path: mne.io.read_raw_fif(path, preload=True))

    def test_raw_data_times_calibration_is_what_mne_reads(self):
        def check(raw, conversion):
            self.assertConverted(conversion)
            mat = conversion.mat
            self.assertEqual(mat["raw_data"].dtype, RAW_DATA_CLASS[raw.orig_format])
            calibration = mat["CalXRnge"][0]
            self.assertEqual(calibration[-1], raw.info["sfreq"])
            ours = mat["raw_data"] * calibration[:-1, None]
            expected = raw.get_data() * mat_scale(raw.info)[:, None]
            self.assertEqual(ours.shape, expected.shape)
            np.testing.assert_allclose(ours, expected, rtol=1e-12, atol=0)
        self.check_each(check)

    def test_reference_magnetometers_are_in_femtotesla_like_the_other_magnetometers(self):
        # The axial layout's reference magnetometers (channel kind 301, coil
        # 6002, unit tesla at record offset 72) measure fields as the other
        # magnetometers do, and are given in fT as they are.
        ((raw, conversion),) = [(r, c) for name, r, c in self.cases if name == "axial_raw.fif"]
        self.assertConverted(conversion)
        reference = is_reference(raw.info)
        self.assertEqual(reference.sum(), 3)
        calibration = conversion.mat["CalXRnge"][0][:-1]
        ours = conversion.mat["raw_data"][reference] * calibration[reference, None]
        np.testing.assert_allclose(ours, raw.get_data()[reference] * 1e15, rtol=1e-12, atol=0)

    def test_total_line_is_the_length_mne_reads(self):
        def check(raw, conversion):
            self.assertConverted(conversion)
            self.assertEqual(total_seconds(conversion.log), round(raw.n_times / raw.info["sfreq"], 1))
        self.check_each(check)

    def test_channel_and_bad_channel_names_are_mnes(self):
        def check(raw, conversion):
            self.assertConverted(conversion)
            mat, names = conversion.mat, conversion.names
            self.assertEqual([n.rstrip() for n in cell_texts(mat["ChanName"])], [n[:8] for n in raw.ch_names])
            bads = raw.info["bads"]
            self.assertEqual(bad_positions(conversion.log), sorted(raw.ch_names.index(b) + 1 for b in bads))
            if bads:
                self.assertEqual(mat["BadNames"].shape, (1, len(bads)))
                self.assertEqual(cell_texts(mat["BadNames"]), bads)
                self.assertGreater(names.index("BadNames"), names.index("ChanName"))
            else:
                self.assertNotIn("BadNames", names)
        self.check_each(check)

    def test_exam_date_is_the_measurement_date_alone(self):
        # Files with annotations also hold their origin time under the kind
        # of the measurement date, as two doubles: that is no second date.
        def check(raw, conversion):
            self.assertConverted(conversion)
            self.assertEqual(conversion.names.count("ExamDate"), 1)
            self.assertEqual(str(conversion.mat["ExamDate"][0]), shown_date(raw.info["meas_date"]))
        self.check_each(check)


    # --- beside the samples ---

    def test_channels_are_mnes_whole_names_types_units_and_coils(self):
        def check(raw, conversion):
            self.assertConverted(conversion)
            mat, info = conversion.mat, raw.info
            self.assertEqual(cell_texts(mat["ChanLabels"]), raw.ch_names)
            self.assertEqual(cell_texts(mat["ChanTypes"]), raw.get_channel_types())
            self.assertEqual(cell_texts(mat["ChanUnits"]), [calibrated_unit(ch) for ch in info["chs"]])
            self.assertEqual(mat["CoilTypes"].tolist(), [[ch["coil_type"] for ch in info["chs"]]])
        self.check_each(check)

    def test_first_sample_and_annotations_are_mnes(self):
        def check(raw, conversion):
            self.assertConverted(conversion)
            mat = conversion.mat
            self.assertEqual(mat["FirstSample"].tolist(), [[raw.first_samp]])
            kept = [k for k, a in enumerate(raw.annotations) if a["description"] != "BAD_ACQ_SKIP"]
            if not kept:
                self.assertNotIn("AnnotOnsets", conversion.names)
                return
            onsets = raw.annotations.onset[kept] - raw.first_time
            np.testing.assert_allclose(mat["AnnotOnsets"][:, 0], onsets, rtol=0, atol=1e-6)
            np.testing.assert_allclose(mat["AnnotDurations"][:, 0], raw.annotations.duration[kept], rtol=0, atol=1e-6)
            self.assertEqual(cell_texts(mat["AnnotLabels"]), list(raw.annotations.description[kept]))
        self.check_each(check)

    def test_events_points_date_and_identity_are_mnes(self):
        def check(raw, conversion):
            self.assertConverted(conversion)
            mat, path = conversion.mat, raw.filenames[0]
            if "EventList" in conversion.names:
                np.testing.assert_array_equal(mat["EventList"], mne.read_events(path))
            points = points_after_slopes(path)
            if points:
                np.testing.assert_array_equal(mat["DigitKinds"], [[p["kind"], p["ident"]] for p in points])
            else:
                self.assertNotIn("DigitKinds", conversion.names)
            self.assertEqual(str(mat["MeasDateUTC"][0]), utc_text(raw.info["meas_date"]))
            self.assertEqual(str(mat["SourceFile"][0]), os.path.basename(path)[:-3 if path.endswith(".gz") else None])
            self.assertEqual(str(mat["MeasId__"][0]), meas_id_text(raw.info["meas_id"]))
        self.check_each(check)


# The units of raw_data x CalXRnge: MEG in fT or fT/cm, EEG in uV, every other
# channel in the SI unit of its record.
SI_UNITS = {F.FIFF_UNIT_V: "V", F.FIFF_UNIT_T: "T", F.FIFF_UNIT_T_M: "T/m", F.FIFF_UNIT_AM: "Am",
            F.FIFF_UNIT_K: "K", F.FIFF_UNIT_A: "A", F.FIFF_UNIT_PA: "Pa", F.FIFF_UNIT_M: "m", F.FIFF_UNIT_SEC: "s"}
MAGNETOMETER_COILS = range(3021, 3026)


def calibrated_unit(ch):
    if ch["kind"] in (F.FIFFV_MEG_CH, F.FIFFV_REF_MEG_CH):
        return "fT" if ch["unit"] == F.FIFF_UNIT_T or ch["coil_type"] in MAGNETOMETER_COILS else "fT/cm"
    if ch["kind"] == F.FIFFV_EEG_CH:
        return "uV"
    return SI_UNITS.get(ch["unit"], "")


def points_after_slopes(path):
    """The digitised point records after the file's first HPI slopes tag, as
    MNE-Python's tag reader decodes them."""
    from mne.io.open import fiff_open
    from mne.io.tag import read_tag
    fid, tree, directory = fiff_open(path)
    with fid:
        points, slopes = [], False
        for entry in directory:
            slopes = slopes or entry.kind == F.FIFF_HPI_SLOPES
            if slopes and entry.kind == F.FIFF_DIG_POINT:
                points.append(read_tag(fid, entry.pos).data)
    return points


def utc_text(meas_date):
    return meas_date.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%fZ")


def meas_id_text(meas_id):
    machine = [int(m) & 0xFFFFFFFF for m in meas_id["machid"]]
    return f"{machine[0]:08X}:{machine[1]:08X} {meas_id['secs']}.{meas_id['usecs']:06d}"


class EventFiles(AgreementCase):
    FILES = {}

    def test_an_event_file_converts_into_its_event_list(self):
        path = self.path("run-eve.fif")
        events = np.array([[1000, 0, 1], [1600, 0, 5], [2411, 5, 0]])
        mne.write_events(path, events)
        conversion = TConversion(path)
        self.assertConverted(conversion)
        np.testing.assert_array_equal(conversion.mat["EventList"], mne.read_events(path))
        self.assertEqual(conversion.names[:1], ["EventList"])


# --- averaged responses ---

def evokeds_rewritten_by_mne(case, name):
    """fiffgen's conditions as MNE-Python writes them after a researcher
    names them, sets their numbers of averages and crops their time."""
    source = case.generate(f"source-for-{name}", "--averages", "4", "--eeg", "6", "--hpi", "--projections")
    evokeds = mne.read_evokeds(source, proj=False)
    for evoked, comment, nave in zip(evokeds, ["auditory/left", "auditory/right", "visual/left", "visual/right"],
                                     [41, 39, 44, 40]):
        evoked.comment, evoked.nave = comment, nave
        evoked.crop(-0.05, 0.2)
    path = case.path(name)
    mne.write_evokeds(path, evokeds)
    return path


class AveragedFiles(AgreementCase):
    FILES = {
        "three-ave.fif": by_fiffgen("--averages", "3", "--eeg", "4", "--hpi", "--projections", "--bads", "MEG 0113"),
        "mne-ave.fif": evokeds_rewritten_by_mne,
    }

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # proj=False: the values as stored, without the projections applied.
        cls.cases = cls.read_and_convert_each(lambda path: mne.read_evokeds(path, proj=False))

    def test_every_condition_is_an_average_followed_by_the_names_and_counts(self):
        def check(evokeds, conversion):
            self.assertConverted(conversion)
            names = conversion.names
            variables = [f"ave_{k:04d}" for k in range(1, len(evokeds) + 1)] + ["AveNames", "AveCount"]
            first = names.index("ave_0001")
            self.assertEqual(names[first:first + len(variables)], variables)
            self.assertEqual(cell_texts(conversion.mat["AveNames"]), [e.comment for e in evokeds])
            self.assertEqual(conversion.mat["AveCount"].tolist(), [[e.nave for e in evokeds]])
        self.check_each(check)

    def test_each_average_is_mnes_evoked_response_with_its_times(self):
        def check(evokeds, conversion):
            self.assertConverted(conversion)
            for k, evoked in enumerate(evokeds, 1):
                ave = conversion.mat[f"ave_{k:04d}"]
                self.assertEqual(ave.shape, (len(evoked.times), evoked.info["nchan"] + 1))
                # The file holds singles: the two agree to single precision.
                expected = (evoked.data * mat_scale(evoked.info)[:, None]).T
                np.testing.assert_allclose(ave[:, :-1], expected, rtol=1e-6, atol=0)
                np.testing.assert_allclose(ave[:, -1], evoked.times * 1000, rtol=0, atol=1e-5)
        self.check_each(check)


# --- BEM models ---

def surfaces_written_by_mne(count, solve):
    """fiffgen's surfaces as MNE-Python writes them: alone, or with the
    solution MNE computes for them."""
    def write(case, name):
        source = case.generate(f"source-for-{name}", "--bem", str(count))
        surfaces = mne.read_bem_surfaces(source)
        path = case.path(name)
        if solve:
            mne.write_bem_solution(path, mne.make_bem_solution(surfaces))
        else:
            mne.write_bem_surfaces(path, surfaces)
        return path
    return write


class BemModels(AgreementCase):
    # file, written by, whether it holds a solution
    FILES = [
        ("one-bem.fif", by_fiffgen("--bem", "1"), False),
        ("three-bem-sol.fif", by_fiffgen("--bem", "3", "--bem-solution"), True),
        ("two-mne-bem.fif", surfaces_written_by_mne(2, solve=False), False),
        ("three-mne-bem-sol.fif", surfaces_written_by_mne(3, solve=True), True),
    ]
    SURFACE_VARIABLES = ("BEMnodes", "triangle", "NormNode")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.cases = []
        for name, write, solved in cls.FILES:
            path = write(cls, name)
            cls.cases.append((name, path, solved, TConversion(path)))

    def test_surfaces_are_mnes_in_file_order_the_last_under_the_plain_names(self):
        def check(path, solved, conversion):
            self.assertConverted(conversion)
            surfaces = mne.read_bem_surfaces(path)
            suffixes = [f"_{k}" for k in range(1, len(surfaces))] + [""]
            self.assertEqual([n for n in conversion.names if n.startswith(self.SURFACE_VARIABLES)],
                             [v + s for s in suffixes for v in self.SURFACE_VARIABLES])
            mat = conversion.mat
            for surface, suffix in zip(surfaces, suffixes):
                np.testing.assert_allclose(mat["BEMnodes" + suffix], surface["rr"].T, rtol=1e-7, atol=0)
                np.testing.assert_array_equal(mat["triangle" + suffix], surface["tris"].T + 1)
                np.testing.assert_allclose(mat["NormNode" + suffix], surface["nn"].T, rtol=1e-7, atol=0)
        self.check_each(check)

    def test_potential_matrix_is_the_solution_transposed(self):
        def check(path, solved, conversion):
            self.assertConverted(conversion)
            if not solved:
                self.assertNotIn("PtntlMtx", conversion.names)
                return
            solution = mne.read_bem_solution(path)["solution"]
            self.assertEqual(conversion.names.count("PtntlMtx"), 1)
            np.testing.assert_allclose(conversion.mat["PtntlMtx"].T, solution, rtol=1e-7, atol=0)
        self.check_each(check)


# --- files MNE-Python ships: another writer's files, some compressed ---

MNE_DATA = os.path.join(os.path.dirname(mne.__file__), "data")


def shipped_by_mne(relative):
    """A copy of a file of MNE-Python's own data folder, in the case's folder."""
    def write(case, name):
        path = case.path(name)
        with open(os.path.join(MNE_DATA, relative), "rb") as source, open(path, "wb") as copy:
            copy.write(source.read())
        return path
    return write


class FilesMneShips(AgreementCase):
    FILES = {
        "icos.fif.gz": shipped_by_mne("icos.fif.gz"),
        "306m.fif.gz": shipped_by_mne("helmets/306m.fif.gz"),
        "fsaverage-inner_skull-bem.fif": shipped_by_mne("fsaverage/fsaverage-inner_skull-bem.fif"),
        "fsaverage-trans.fif": shipped_by_mne("fsaverage/fsaverage-trans.fif"),
        "fsaverage-fiducials.fif": shipped_by_mne("fsaverage/fsaverage-fiducials.fif"),
    }

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.converted = {name: (path, TConversion(path))
                         for name, path in ((n, write(cls, n)) for n, write in cls.FILES.items())}

    def test_surfaces_are_mnes_with_the_normals_the_files_hold(self):
        for name in ("icos.fif.gz", "306m.fif.gz", "fsaverage-inner_skull-bem.fif"):
            with self.subTest(file=name):
                path, conversion = self.converted[name]
                self.assertConverted(conversion)
                surfaces = mne.read_bem_surfaces(path)
                suffixes = [f"_{k}" for k in range(1, len(surfaces))] + [""]
                mat = conversion.mat
                for surface, suffix in zip(surfaces, suffixes):
                    np.testing.assert_allclose(mat["BEMnodes" + suffix], surface["rr"].T, rtol=1e-7, atol=0)
                    np.testing.assert_array_equal(mat["triangle" + suffix], surface["tris"].T + 1)
                    # MNE computes normals a file does not hold; the MAT-file has only those it holds.
                    if "NormNode" + suffix in mat:
                        np.testing.assert_allclose(mat["NormNode" + suffix], surface["nn"].T, rtol=1e-6, atol=1e-7)
                self.assertEqual(sum(n.startswith("BEMnodes") for n in conversion.names), len(surfaces))

    def test_head_to_mri_transformation_and_its_inverse(self):
        path, conversion = self.converted["fsaverage-trans.fif"]
        self.assertConverted(conversion)
        trans = mne.read_trans(path)["trans"]
        np.testing.assert_allclose(conversion.mat["HEAD2MRI"][:, :4], trans[:3], rtol=1e-6, atol=1e-9)
        np.testing.assert_allclose(conversion.mat["HEAD2MRI"][:, 4:], np.linalg.inv(trans)[:3], rtol=1e-6,
                                   atol=1e-7)

    def test_fiducials_alone_are_nothing_to_convert(self):
        path, conversion = self.converted["fsaverage-fiducials.fif"]
        points, _ = mne.io.read_fiducials(path)
        self.assertEqual(conversion.status, 1)
        self.assertFalse(os.path.exists(conversion.mat_path))
        self.assertEqual(conversion.errors,
                         f"quorvel: {path}: not converted (nothing to convert: {len(points)} digitised points "
                         "before any HPI-slopes tag are not converted)\n")


# --- split recordings and data skips ---

def split_by_mne(case, name):
    """A recording that MNE-Python saves as a split set of its own naming."""
    source = case.generate(f"source-for-{name}", "--seconds", "4", "--eeg", "2")
    path = case.path(name)
    mne.io.read_raw_fif(source).save(path, split_size="2MB", buffer_size_sec=0.25, fmt="short")
    return path


def references(path):
    """The file names path's reference blocks give, by role (the first of
    each), as MNE-Python's own FIFF reader finds them."""
    from mne.io.open import fiff_open, read_tag
    from mne.io.tree import dir_tree_find
    found = {}
    fid, tree, _ = fiff_open(path)
    with fid:
        for block in dir_tree_find(tree, F.FIFFB_REF):
            tags = {d.kind: read_tag(fid, d.pos).data for d in block["directory"]
                    if d.kind in (F.FIFF_REF_ROLE, F.FIFF_REF_FILE_NAME)}
            if F.FIFF_REF_ROLE in tags and F.FIFF_REF_FILE_NAME in tags:
                found.setdefault(int(np.ravel(tags[F.FIFF_REF_ROLE])[0]), str(tags[F.FIFF_REF_FILE_NAME]))
    return found


def stem(name):
    return os.path.splitext(os.path.basename(name))[0]


def expected_stretches(alone):
    """[first column, columns, first sample] of each run of columns without
    skipped samples between them, from MNE's reading of one file (it reads on
    into the files after it: only the first file's samples count)."""
    end = alone._last_samps[0] + 1
    stretches, column, sample = [], 1, alone.first_samp
    for first, count in skipped_samples(alone):
        if first >= end:
            break
        columns = first - sample
        if columns > 0:
            stretches.append([column, columns, sample])
        column, sample = column + columns, first + count
    if end > sample:
        stretches.append([column, end - sample, sample])
    return stretches


def octave_manifests(mat_paths):
    """Each MAT-file's manifest as Octave's load and jsondecode give it:
    run, source, base, files, part, parts, stretches (flattened row by row),
    next and previous."""
    script = "".join(
        f"s = jsondecode(load('{path}').Manifest); "
        "printf('%s|%s|%s|%s|%d|%d|%s|%s|%s\\n', s.run, s.source, s.base, strjoin(s.files', ','), s.part, "
        "s.parts, sprintf('%d,', s.stretches'), s.next, s.previous); "
        for path in mat_paths)
    run = subprocess.run(["octave-cli", "--no-gui", "--eval", script], capture_output=True, text=True)
    if run.returncode != 0:
        raise AssertionError(f"octave-cli: {run.stderr}")
    return [line.split("|") for line in run.stdout.splitlines()]


def notes(said, prefix, path):
    """The texts of the notes about path: "quorvel: note: PATH: ..." on
    standard error, "note: PATH: ..." in the log."""
    return re.findall(rf"^{prefix}note: {re.escape(path)}: (.*)$", said, re.MULTILINE)


class SplitsAndSkips(AgreementCase):
    FILES = {
        "skip_raw.fif": by_fiffgen("--seconds", "4", "--eeg", "2", "--skip", "3"),
        "split_raw.fif": by_fiffgen("--seconds", "7", "--eeg", "2", "--split-size", "3000000"),
        "split_skip_raw.fif": by_fiffgen("--seconds", "7", "--eeg", "2", "--skip", "2", "--split-size", "3000000"),
        "mne_split_raw.fif": split_by_mne,
    }

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.cases = []
        for name, write in cls.FILES.items():
            path = write(cls, name)
            raw = mne.io.read_raw_fif(path, preload=True)
            parts = list(raw.filenames)
            first = TConversion(parts[0])
            mats_after_first = sorted(f for f in os.listdir(os.path.dirname(path)) if f.endswith(".mat"))
            conversions = [first] + [TConversion(part) for part in parts[1:]]
            cls.cases.append((name, raw, parts, mats_after_first, conversions))

    def assertConvertedWithNotes(self, conversions):
        for conversion in conversions:
            self.assertEqual(conversion.status, 0, conversion.errors)
            for line in conversion.errors.splitlines():
                self.assertTrue(line.startswith("quorvel: note: "), line)

    def test_each_part_converts_alone_and_names_the_part_that_follows(self):
        def check(raw, parts, mats_after_first, conversions):
            self.assertConvertedWithNotes(conversions)
            self.assertEqual(mats_after_first, [os.path.basename(conversions[0].mat_path)])
            following = [os.path.basename(p) for p in parts[1:]] + [None]
            for part, next_part, conversion in zip(parts, following, conversions):
                for said, prefix in [(conversion.errors, "quorvel: "), (conversion.log, "")]:
                    named = [re.match(r"the recording continues in (\S+?),? ", note)
                             for note in notes(said, prefix, part)]
                    self.assertEqual([m.group(1) for m in named if m], [next_part] if next_part else [])
        self.check_each(check)

    def test_joined_parts_are_mnes_recording_without_the_skipped_samples(self):
        def check(raw, parts, mats_after_first, conversions):
            self.assertConvertedWithNotes(conversions)
            mats = [c.mat for c in conversions]
            calibration = mats[0]["CalXRnge"]
            for mat in mats[1:]:
                np.testing.assert_array_equal(mat["CalXRnge"], calibration)
            joined = np.hstack([mat["raw_data"] for mat in mats]) * calibration[0][:-1, None]
            kept = np.ones(raw.n_times, dtype=bool)
            for first, count in skipped_samples(raw):
                kept[first:first + count] = False
            expected = raw.get_data()[:, kept] * mat_scale(raw.info)[:, None]
            self.assertEqual(joined.shape, expected.shape)
            np.testing.assert_allclose(joined, expected, rtol=1e-12, atol=0)
            total = sum(total_seconds(c.log) for c in conversions)
            self.assertAlmostEqual(total, kept.sum() / raw.info["sfreq"], places=6)
        self.check_each(check)

    def test_each_file_gives_its_first_sample_gaps_and_the_file_after_it(self):
        # Each file as MNE-Python reads it alone: its first sample, and its
        # skips (zeros marked BAD_ACQ_SKIP there) as the columns they follow.
        def check(raw, parts, mats_after_first, conversions):
            self.assertConvertedWithNotes(conversions)
            names = [os.path.basename(p) for p in parts]
            for k, (part, conversion) in enumerate(zip(parts, conversions)):
                alone = mne.io.read_raw_fif(part)
                mat = conversion.mat
                self.assertEqual(mat["FirstSample"].tolist(), [[alone.first_samp]], part)
                gaps, missing_before = [], 0
                for first, count in skipped_samples(alone):
                    gaps.append([first - alone.first_samp - missing_before, count])
                    missing_before += count
                if gaps:
                    self.assertEqual(mat["DataGaps"].tolist(), gaps, part)
                else:
                    self.assertNotIn("DataGaps", conversion.names)
                self.assertEqual(str(mat["SourceFile"][0]), names[k])
                if k + 1 < len(parts):
                    self.assertEqual(str(mat["NextFile"][0]), names[k + 1])
                else:
                    self.assertNotIn("NextFile", conversion.names)
                self.assertEqual(str(mat["MeasId__"][0]), meas_id_text(raw.info["meas_id"]))
        self.check_each(check)

    def test_each_manifest_gives_its_run_file_stretches_and_neighbours(self):
        # Read by scipy and json, and by Octave's load and jsondecode; the
        # neighbours are the files the FIFF file's references name, as
        # MNE-Python reads them (MNE-Python names the previous file too).
        def check(raw, parts, mats_after_first, conversions):
            self.assertConvertedWithNotes(conversions)
            expected = []
            for k, (part, conversion) in enumerate(zip(parts, conversions)):
                self.assertEqual(conversion.names[-1], "Manifest")
                text = str(conversion.mat["Manifest"][0])
                self.assertTrue(text.isascii(), text)
                manifest = json.loads(text)
                with open(conversion.mat_path, "rb") as mat:
                    run = mat.read(116).decode("ascii").split(", run ")[1].strip()
                named = references(part)
                want = {"format": 1, "run": run, "source": os.path.basename(part), "base": stem(part),
                        "files": [os.path.basename(conversion.mat_path)], "part": 1, "parts": 1,
                        "stretches": expected_stretches(mne.io.read_raw_fif(part)),
                        "next": stem(named[2]) if 2 in named else "",
                        "previous": stem(named[1]) if 1 in named else ""}
                self.assertEqual(manifest, want, part)
                self.assertEqual(manifest["next"], stem(parts[k + 1]) if k + 1 < len(parts) else "")
                if 1 in named:
                    self.assertEqual(manifest["previous"], stem(parts[k - 1]))
                expected.append([want["run"], want["source"], want["base"], ",".join(want["files"]), "1", "1",
                                 "".join(f"{v}," for row in want["stretches"] for v in row),
                                 want["next"], want["previous"]])
            self.assertEqual(octave_manifests([c.mat_path for c in conversions]), expected)
        self.check_each(check)
        # MNE-Python's own split set names the file before each part.
        mne_split = [case for case in self.cases if case[0] == "mne_split_raw.fif"][0]
        self.assertTrue(all(1 in references(part) for part in mne_split[2][1:]))

    def test_a_skip_is_noted_with_its_samples_and_the_sample_before_it(self):
        def check(raw, parts, mats_after_first, conversions):
            self.assertConvertedWithNotes(conversions)
            # Where MNE's skips lie in the parts' raw_data: after the samples
            # kept before them, counted from the start of their part.
            expected, dropped = [], 0
            starts = np.cumsum([0] + [c.mat["raw_data"].shape[1] for c in conversions])
            for first, count in skipped_samples(raw):
                kept_before = first - dropped
                part = int(np.searchsorted(starts, kept_before, side="left")) - 1
                expected.append((parts[part], count, int(kept_before - starts[part])))
                dropped += count
            for said, prefix in [("errors", "quorvel: "), ("log", "")]:
                noted = []
                for part, conversion in zip(parts, conversions):
                    for note in notes(getattr(conversion, said), prefix, part):
                        skip = re.match(r"([\d,]+) samples .*missing after sample ([\d,]+)", note)
                        if skip:
                            noted.append((part, whole_number(skip.group(1)), whole_number(skip.group(2))))
                self.assertEqual(noted, expected, said)
        self.check_each(check)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    FIFFGEN = os.path.abspath(sys.argv.pop(2))
    QUORVEL = os.path.abspath(sys.argv.pop(1))
    mne.set_log_level("error")
    unittest.main()
