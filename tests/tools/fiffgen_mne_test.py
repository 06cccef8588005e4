"""fiffgen's layouts, each written and read back with MNE-Python as an
independent reader: what MNE finds in each file (channels, coils, units,
samples, bads, projections, HPI, annotations, evoked conditions, BEM
surfaces, split sets and data skips) must be what the layout promises.

    /usr/bin/python3 fiffgen_mne_test.py PATH/TO/fiffgen
"""
import collections
import os
import subprocess
import sys
import tempfile
import unittest

try:
    import mne
    import numpy as np
except ImportError as error:  # a missing reader is a failure, never a skip
    sys.exit(f"fiffgen_mne_test: MNE-Python is needed ({error}); "
             "scripts/setup.sh installs python3-mne")

FIFFGEN = None
MEAS_DATE = 1098330000 - 32400  # the measurement date fiffgen writes, UTC seconds

# FIFF codes as MNE names them.
F = mne.io.constants.FIFF
PLANAR, MAG, MAG_T3 = F.FIFFV_COIL_VV_PLANAR_T1, F.FIFFV_COIL_VV_MAG_T1, F.FIFFV_COIL_VV_MAG_T3
AXIAL, REF_MAG = F.FIFFV_COIL_KIT_GRAD, F.FIFFV_COIL_KIT_REF_MAG
EEG, NONE = F.FIFFV_COIL_EEG, F.FIFFV_COIL_NONE
T, T_M, V = F.FIFF_UNIT_T, F.FIFF_UNIT_T_M, F.FIFF_UNIT_V


def expected_units(info, count, sfreq):
    """The waveform fiffgen promises for the first count samples of every
    channel, in units of the channel's calibration: a per-channel offset and
    frequency, the stimulus channel's pulses."""
    s = np.arange(count)
    rows = []
    for c in range(info["nchan"]):
        kind = info["chs"][c]["kind"]
        if kind == F.FIFFV_STIM_CH:
            rows.append(np.where(s % 500 < 5, 1 + (s // 500) % 5, 0).astype(float))
            continue
        amp = 800.0 if kind == F.FIFFV_EEG_CH else 2000.0
        rows.append(10.0 * (c + 1) + amp * np.sin(2 * np.pi * (1 + c % 17) * (s / sfreq)))
    return np.array(rows)


def calibrations(info):
    return np.array([ch["cal"] * ch["range"] for ch in info["chs"]])


class FiffgenCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def generate(self, name, *args):
        path = self.path(name)
        run = subprocess.run([FIFFGEN, *args, path], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, f"fiffgen {' '.join(args)}: {run.stderr}")
        return path

    def read_raw(self, name, *args):
        return mne.io.read_raw_fif(self.generate(name, *args), preload=True, verbose="error")


class RawLayouts(FiffgenCase):
    # args, channels, sampling frequency, samples, coil types, units
    LAYOUTS = [
        (["--seconds", "2"], 367, 1000.0, 2000,
         {PLANAR: 204, MAG: 102, EEG: 60, NONE: 1}, {T_M: 204, T: 102, V: 61}),
        (["--seconds", "2.5", "--sfreq", "250", "--eeg", "0"], 307, 250.0, 750,
         {PLANAR: 204, MAG: 102, NONE: 1}, {T_M: 204, T: 102, V: 1}),
        (["--seconds", "1", "--mag-coil", "3024", "--eeg", "8"], 315, 1000.0, 1000,
         {PLANAR: 204, MAG_T3: 102, EEG: 8, NONE: 1}, {T_M: 204, T: 102, V: 9}),
        (["--seconds", "1", "--meg", "axial", "--eeg", "4"], 165, 1000.0, 1000,
         {AXIAL: 157, REF_MAG: 3, EEG: 4, NONE: 1}, {T: 160, V: 5}),
    ]

    def test_channels_frequency_and_length_are_what_the_layout_promises(self):
        for args, nchan, sfreq, samples, coils, units in self.LAYOUTS:
            with self.subTest(args=args):
                raw = self.read_raw("layout_raw.fif", *args)
                self.assertEqual(raw.info["nchan"], nchan)
                self.assertEqual(raw.info["sfreq"], sfreq)
                self.assertEqual(raw.n_times, samples)
                self.assertEqual(collections.Counter(ch["coil_type"] for ch in raw.info["chs"]), coils)
                self.assertEqual(collections.Counter(ch["unit"] for ch in raw.info["chs"]), units)
                self.assertEqual(raw.info["meas_date"].timestamp(), MEAS_DATE)

    def test_axial_layout_keeps_its_reference_magnetometers_apart(self):
        raw = self.read_raw("axial_raw.fif", "--seconds", "1", "--meg", "axial", "--eeg", "0")
        kinds = collections.Counter((ch["kind"], ch["coil_type"]) for ch in raw.info["chs"])
        self.assertEqual(kinds[(F.FIFFV_MEG_CH, AXIAL)], 157)
        self.assertEqual(kinds[(F.FIFFV_REF_MEG_CH, REF_MAG)], 3)

    def test_samples_are_the_promised_waveform_in_every_channel(self):
        raw = self.read_raw("wave_raw.fif", "--seconds", "2", "--eeg", "3")
        units = raw.get_data() / calibrations(raw.info)[:, None]
        expected = expected_units(raw.info, raw.n_times, 1000.0)
        np.testing.assert_array_equal(units, np.round(expected))

    def test_stimulus_channels_carry_the_pattern_asked_for(self):
        raw = self.read_raw("stim_raw.fif", "--seconds", "2", "--eeg", "0", "--stim", "STI101,STI 014,STI 001,STI 002",
                            "--triggers", "steps", "--stim-cal", "0.5")
        stim = [ch for ch in raw.info["chs"] if ch["kind"] == F.FIFFV_STIM_CH]
        self.assertEqual([(ch["ch_name"], ch["logno"]) for ch in stim],
                         [("STI101", 101), ("STI 014", 14), ("STI 001", 1), ("STI 002", 2)])
        self.assertTrue(all(abs(ch["cal"] - 0.5) < 1e-7 for ch in stim))
        codes = np.round(raw.get_data(picks=[ch["ch_name"] for ch in stim])).astype(int)
        self.assertNotEqual(codes[0, 0], 0)  # a code at the first sample
        self.assertGreater(len(np.unique(codes[0])), 6)
        # odd channels add 8, channels 2 and 3 run 13 samples ahead
        np.testing.assert_array_equal(codes[1], np.where(codes[0] != 0, codes[0] + 8, 0))
        np.testing.assert_array_equal(codes[2, :-13], codes[0, 13:])
        steps = np.diff(codes[0])
        self.assertTrue(np.any((steps > 0) & (codes[0, :-1] > 0)))  # a step up between codes
        self.assertTrue(np.any((steps < 0) & (codes[0, 1:] > 0)))   # a step down not to 0
        adjacent = self.read_raw("adjacent_raw.fif", "--seconds", "1", "--eeg", "0", "--triggers", "adjacent")
        ups = np.flatnonzero(np.diff(adjacent.get_data(picks="stim")[0]) > 0)
        self.assertIn(1, np.diff(ups))
        negative = self.read_raw("negative_raw.fif", "--seconds", "1", "--eeg", "0", "--triggers", "negative")
        values = negative.get_data(picks="stim")[0]
        self.assertTrue(np.all((values == 0) | ((values < 0) & (values > -32768))))


class SampleTypes(FiffgenCase):
    # type, the format MNE reports, and how far it may lie from the exact
    # waveform: in steps of the 16-bit layout (rounding to whole samples),
    # and relative (single-precision values or calibrations)
    TYPES = [("int16", "short", 0.5, 0), ("int32", "int", 0.0005, 2e-7), ("float", "single", 1e-6, 2.5e-7),
             ("double", "double", 1e-9, 1e-12)]

    def test_each_type_holds_the_same_physical_values(self):
        # The 16-bit layout's calibrations: a 32-bit file has finer ones.
        steps = calibrations(self.read_raw("steps_raw.fif", "--seconds", "1", "--eeg", "2").info)
        for sample_type, orig_format, steps_off, relative_off in self.TYPES:
            with self.subTest(sample_type=sample_type):
                raw = self.read_raw(f"{sample_type}_raw.fif", "--seconds", "2", "--eeg", "2",
                                    "--sample-type", sample_type)
                self.assertEqual(raw.orig_format, orig_format)
                self.assertEqual(raw.n_times, 2000)
                expected = expected_units(raw.info, raw.n_times, 1000.0)
                got = raw.get_data() / steps[:, None]
                np.testing.assert_allclose(got, expected, rtol=relative_off, atol=steps_off * 1.0001)

    def test_int32_samples_need_more_than_16_bits(self):
        raw = self.read_raw("int32_raw.fif", "--seconds", "1", "--eeg", "0", "--sample-type", "int32")
        units = raw.get_data() / calibrations(raw.info)[:, None]
        self.assertGreater(np.abs(units).max(), 32767)
        np.testing.assert_allclose(units, np.round(units), atol=1e-3)


class MeasurementBlocks(FiffgenCase):
    def test_projection_items_count_their_own_channels(self):
        raw = self.read_raw("proj_raw.fif", "--seconds", "1", "--projections", "--mag-coil", "3024")
        projs = [(p["desc"], p["data"]["nrow"], len(p["data"]["col_names"])) for p in raw.info["projs"]]
        self.assertEqual(projs, [("planar-PCA-01", 1, 204), ("magnetometer-PCA-01", 1, 102),
                                 ("eeg-PCA-01", 1, 60)])
        by_name = {ch["ch_name"]: ch for ch in raw.info["chs"]}
        magnetometers = raw.info["projs"][1]["data"]["col_names"]
        self.assertTrue(all(by_name[n]["coil_type"] == MAG_T3 for n in magnetometers))
        for p in raw.info["projs"]:
            self.assertAlmostEqual(float(np.linalg.norm(p["data"]["data"])), 1.0, places=5)

    def test_projection_items_of_the_axial_layout_and_without_eeg(self):
        raw = self.read_raw("proj_axial_raw.fif", "--seconds", "1", "--projections", "--meg", "axial",
                            "--eeg", "0")
        self.assertEqual([len(p["data"]["col_names"]) for p in raw.info["projs"]], [157])

    def test_hpi_blocks_keep_their_own_channel_count_and_epochs(self):
        raw = self.read_raw("hpi_raw.fif", "--seconds", "1", "--hpi", "--projections")
        self.assertEqual(raw.info["nchan"], 367)
        (hpi,) = raw.info["hpi_meas"]
        self.assertEqual(hpi["nchan"], 306)
        self.assertEqual(len(hpi["hpi_coils"]), 4)
        self.assertEqual([c["number"] for c in hpi["hpi_coils"]], [1, 2, 3, 4])
        for coil in hpi["hpi_coils"]:
            self.assertEqual(coil["epoch"].shape, (306, 100))  # channels x samples
            self.assertEqual(coil["slopes"].shape, (306,))
        self.assertEqual(len(raw.info["hpi_results"][0]["dig_points"]), 4)
        self.assertEqual(raw.info["dev_head_t"]["from"], F.FIFFV_COORD_DEVICE)
        self.assertEqual(raw.info["hpi_subsystem"]["ncoil"], 4)
        self.assertEqual(len(raw.info["projs"]), 3)

    def test_bad_channels_are_read_as_marked(self):
        raw = self.read_raw("bads_raw.fif", "--seconds", "1", "--bads", "MEG 0113,EEG 002,STI 014")
        self.assertEqual(raw.info["bads"], ["MEG 0113", "EEG 002", "STI 014"])

    def test_annotations_are_relative_to_their_origin_time(self):
        raw = self.read_raw("annot_raw.fif", "--seconds", "10", "--eeg", "0", "--annotations")
        a = raw.annotations
        self.assertEqual(list(a.description), ["stimulus", "response", "BAD_movement"])
        np.testing.assert_allclose(a.onset, [1.0, 4.0, 7.0], atol=1e-6)
        np.testing.assert_allclose(a.duration, [2.0, 0.0, 1.0], atol=1e-6)
        self.assertEqual(a.orig_time, raw.info["meas_date"])
        self.assertEqual(a.orig_time.timestamp(), MEAS_DATE)


class DatesAndCompression(FiffgenCase):
    PROCESSING_DATES = [1463093793, 1463093793 + 3600]  # when each step ran, UTC seconds

    def test_a_date_of_the_seconds_alone_is_the_measurement_date(self):
        raw = self.read_raw("seconds_raw.fif", "--seconds", "1", "--eeg", "0", "--date-seconds")
        self.assertEqual(raw.info["meas_date"].timestamp(), MEAS_DATE)

    def test_processing_records_keep_dates_of_their_own(self):
        raw = self.read_raw("sss_raw.fif", "--seconds", "1", "--eeg", "0", "--history")
        self.assertEqual(raw.info["meas_date"].timestamp(), MEAS_DATE)
        history = raw.info["proc_history"]
        self.assertEqual([int(r["date"][0]) for r in history], self.PROCESSING_DATES)
        self.assertEqual([r["max_info"]["sss_info"]["job"] for r in history], [4, 5])

    def test_every_layout_reads_the_same_compressed(self):
        for name, args, read in [
                ("r_raw.fif", ["--seconds", "2", "--eeg", "2", "--skip", "1", "--annotations"],
                 lambda p: mne.io.read_raw_fif(p, preload=True).get_data()),
                ("a-ave.fif", ["--averages", "2", "--eeg", "2"],
                 lambda p: np.array([e.data for e in mne.read_evokeds(p)])),
                ("b-bem.fif", ["--bem", "2"], lambda p: np.vstack([s["rr"] for s in mne.read_bem_surfaces(p)]))]:
            with self.subTest(name=name):
                plain = self.generate(name, *args)
                packed = self.generate(name + ".gz", *args)
                with open(packed, "rb") as f:
                    self.assertEqual(f.read(2), b"\x1f\x8b")
                np.testing.assert_array_equal(read(packed), read(plain))

    def test_a_compressed_split_set_names_its_parts_before_the_endings(self):
        raw = self.read_raw("split_raw.fif.gz", "--seconds", "3", "--eeg", "2", "--split-size", "1000000")
        names = [os.path.basename(f) for f in raw.filenames]
        self.assertEqual(names, ["split_raw.fif.gz", "split_raw-1.fif.gz", "split_raw-2.fif.gz"])
        self.assertEqual(raw.n_times, 3000)


class SkipsAndSplits(FiffgenCase):
    def test_a_data_skip_leaves_its_buffers_out_and_keeps_the_time_after_it(self):
        raw = self.read_raw("skip_raw.fif", "--seconds", "4", "--skip", "3", "--eeg", "2")
        self.assertEqual(raw.n_times, (4 + 3) * 1000)
        units = raw.get_data() / calibrations(raw.info)[:, None]
        np.testing.assert_array_equal(units[:, 2000:5000], 0)  # MNE reads a skip as zeros
        everywhere = np.round(expected_units(raw.info, 7000, 1000.0))
        np.testing.assert_array_equal(units[:, :2000], everywhere[:, :2000])
        np.testing.assert_array_equal(units[:, 5000:], everywhere[:, 5000:])

    def test_a_split_set_reads_as_the_one_recording(self):
        # Buffers of 309 channels: four fit in 3,000,000 bytes, five do not;
        # one fits in 1,000,000, two do not. The second part goes on from
        # the sample after the first part (a skip counted).
        for split_size, parts, skip, second_starts in [(3_000_000, 2, [], 4000), (1_000_000, 7, [], 1000),
                                                       (3_000_000, 2, ["--skip", "2"], 6000)]:
            with self.subTest(split_size=split_size, skip=skip):
                args = ["--seconds", "7", "--eeg", "2", *skip]
                whole = self.read_raw("whole_raw.fif", *args)
                raw = self.read_raw("split_raw.fif", *args, "--split-size", str(split_size))
                names = [os.path.basename(f) for f in raw.filenames]
                self.assertEqual(names, ["split_raw.fif"] + [f"split_raw-{k}.fif" for k in range(1, parts)])
                for f in raw.filenames:
                    self.assertLessEqual(os.path.getsize(f), split_size)
                self.assertEqual(raw.n_times, whole.n_times)
                np.testing.assert_array_equal(raw.get_data(), whole.get_data())
                second = mne.io.read_raw_fif(raw.filenames[1], verbose="error")
                self.assertEqual(second.first_samp, second_starts)

    def test_bytes_make_a_file_of_at_least_that_size_in_whole_buffers(self):
        # extra options, bytes per sample
        for extra, sample_bytes in [([], 2), (["--hpi", "--projections", "--annotations"], 2),
                                    (["--sample-type", "double", "--skip", "1"], 8)]:
            with self.subTest(extra=extra):
                path = self.generate("bytes_raw.fif", "--bytes", "5000000", "--eeg", "4", *extra)
                size = os.path.getsize(path)
                buffer_tag = 16 + 1000 * 311 * sample_bytes
                self.assertGreaterEqual(size, 5_000_000)
                self.assertLess(size - buffer_tag, 5_000_000)
                raw = mne.io.read_raw_fif(path, verbose="error")
                self.assertEqual(raw.n_times % 1000, 0)


class AveragedFiles(FiffgenCase):
    def test_conditions_come_back_with_their_comments_averages_and_times(self):
        path = self.generate("three-ave.fif", "--averages", "3", "--eeg", "4")
        evokeds = mne.read_evokeds(path, verbose="error")
        self.assertEqual([e.comment for e in evokeds], ["condition 1", "condition 2", "condition 3"])
        self.assertEqual([e.nave for e in evokeds], [60, 57, 54])
        for e in evokeds:
            self.assertEqual(e.data.shape, (311, 500))
            self.assertAlmostEqual(e.times[0], -0.1)
            self.assertAlmostEqual(e.times[-1], 0.399)
        # Condition k is condition 1 times k: each condition has its own matrix.
        first = evokeds[0].data
        np.testing.assert_allclose(evokeds[2].data, 3 * first, rtol=1e-6)
        units = first / calibrations(evokeds[0].info)[:, None]
        np.testing.assert_allclose(units, expected_units(evokeds[0].info, 500, 1000.0),
                                   rtol=1e-6, atol=1e-3)

    def test_averages_take_the_channel_options(self):
        path = self.generate("axial-ave.fif", "--averages", "2", "--meg", "axial", "--hpi", "--projections",
                             "--bads", "MEG 001", "--sfreq", "500")
        evokeds = mne.read_evokeds(path, verbose="error")
        self.assertEqual(len(evokeds), 2)
        info = evokeds[0].info
        self.assertEqual(info["nchan"], 157 + 3 + 60 + 1)
        self.assertEqual(info["sfreq"], 500.0)
        self.assertEqual(info["bads"], ["MEG 001"])
        self.assertEqual(evokeds[0].data.shape, (221, 250))
        self.assertEqual(info["hpi_meas"][0]["nchan"], 157)


class BemModels(FiffgenCase):
    # surfaces asked for: (id, nodes, triangles) of each, outermost first
    MODELS = [
        (1, [(F.FIFFV_BEM_SURF_ID_BRAIN, 12, 20)]),
        (2, [(F.FIFFV_BEM_SURF_ID_SKULL, 42, 80), (F.FIFFV_BEM_SURF_ID_BRAIN, 12, 20)]),
        (3, [(F.FIFFV_BEM_SURF_ID_HEAD, 162, 320), (F.FIFFV_BEM_SURF_ID_SKULL, 42, 80),
             (F.FIFFV_BEM_SURF_ID_BRAIN, 12, 20)]),
    ]

    def test_surfaces_come_back_closed_with_their_counts(self):
        for count, expected in self.MODELS:
            with self.subTest(surfaces=count):
                path = self.generate("model-bem.fif", "--bem", str(count))
                # patch_stats checks that each surface is closed and its
                # triangles face outwards.
                surfaces = mne.read_bem_surfaces(path, patch_stats=True, verbose="error")
                self.assertEqual([(s["id"], s["np"], s["ntri"]) for s in surfaces], expected)
                for s in surfaces:
                    self.assertEqual(s["tris"].min(), 0)  # stored from 1, read from 0
                    self.assertEqual(s["tris"].max(), s["np"] - 1)
                    np.testing.assert_allclose(np.linalg.norm(s["nn"], axis=1), 1.0, rtol=1e-6)

    def test_the_potential_solution_spans_the_nodes_of_all_surfaces(self):
        path = self.generate("model-bem-sol.fif", "--bem", "3", "--bem-solution")
        bem = mne.read_bem_solution(path, verbose="error")
        self.assertEqual(bem["solution"].shape, (216, 216))
        self.assertEqual(bem["bem_method"], F.FIFFV_BEM_APPROX_LINEAR)


class Refusals(FiffgenCase):
    # Options that have no meaning for the file asked for are refused with
    # status 2 and no file, so that no test believes it wrote a layout it
    # did not.
    REFUSED = [
        ["--bem", "2", "--eeg", "4"],
        ["--bem", "1", "--history"],
        ["--bem", "4"],
        ["--averages", "2", "--skip", "1"],
        ["--averages", "2", "--split-size", "1000000"],
        ["--bem-solution"],
        ["--meg", "axial", "--mag-coil", "3024"],
        ["--bads", "MEG 9999"],
        ["--sample-type", "int8"],
        ["--meg", "gradiometer"],
        ["--seconds", "ten"],
        ["--triggers", "negative", "--stim-cal", "0.5"],
        ["--triggers", "ramp"],
        ["--bem", "1", "--stim", "STI101"],
        ["--stim", ","],
    ]

    def test_refused_combinations_write_nothing(self):
        for args in self.REFUSED:
            with self.subTest(args=args):
                path = self.path("refused.fif")
                run = subprocess.run([FIFFGEN, *args, path], capture_output=True, text=True)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn("fiffgen: ", run.stderr)
                self.assertEqual(os.listdir(self.dir.name), [])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    FIFFGEN = os.path.abspath(sys.argv.pop(1))
    mne.set_log_level("error")
    unittest.main()
