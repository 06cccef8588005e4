"""Stimulus-channel events as the converter finds them, held against
MNE-Python's find_events sample for sample: the decoder that runs while the
conversion streams the samples (find_events' defaults), and the rules with
each option over whole channels, on files written by fiffgen and by
MNE-Python itself (several stimulus channels, data skips, a first code other
than 0, negative codes, calibrations that truncate, a first sample other
than 0, split sets joined by each file's first and last codes).

    /usr/bin/python3 trigger_events_mne_test.py DRIVER FIFFGEN
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

try:
    import mne
    import numpy as np
except ImportError as error:  # a missing reference is a failure, never a skip
    sys.exit(f"trigger_events_mne_test: MNE-Python and numpy are needed ({error}); "
             "scripts/setup.sh installs python3-mne")

DRIVER = FIFFGEN = None
F = mne.io.constants.FIFF

# find_events' options as the driver takes them.
OPTIONS = [
    {},
    {"output": "offset"},
    {"output": "step"},
    {"consecutive": True},
    {"consecutive": False},
    {"consecutive": True, "output": "offset"},
    {"min_duration": 0.002},
    {"min_duration": 0.0035, "consecutive": True},
    {"shortest_event": 1},
    {"shortest_event": 6},
    {"mask": 5},
    {"mask": 3, "mask_type": "not_and"},
    {"uint_cast": True},
    {"initial_event": True},
]


def driver_arguments(options):
    args = []
    for key, value in options.items():
        flag = "--" + key.replace("_", "-")
        if value is True and key in ("uint_cast", "initial_event"):
            args.append(flag)
        else:
            args += [flag, str(value).lower() if isinstance(value, bool) else str(value)]
    return args


def mne_events(raw, options, stim=None):
    """find_events' events, or why it refuses."""
    try:
        return mne.find_events(raw, stim_channel=stim, verbose="error", **options).tolist(), "none"
    except ValueError as error:
        text = str(error)
        if "shortest_event" in text:
            return [], "short"
        if "broadcast" in text:
            return [], "unpaired"
        raise
    except IndexError:
        return [], "no_offset_left"


def unite(per_channel):
    """The union over channels as find_events makes it."""
    rows = [np.asarray(e, dtype=np.int64).reshape(-1, 3) for e in per_channel]
    events = np.concatenate(rows, axis=0) if rows else np.empty((0, 3), np.int64)
    view = np.ascontiguousarray(events).view(np.dtype((np.void, 24)))
    _, first = np.unique(view, return_index=True)
    events = events[first]
    return events[np.argsort(events[:, 0])].tolist()


class TriggerCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def generate(self, name, *args):
        run = subprocess.run([FIFFGEN, *args, self.path(name)], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return self.path(name)

    def decode(self, path, *args):
        run = subprocess.run([DRIVER, *args, path], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return json.loads(run.stdout)

    def assert_agrees(self, path, options_list=OPTIONS, stim=None):
        """The driver's events of one file against find_events', with each
        option; the streamed events against the defaults."""
        raw = mne.io.read_raw_fif(path, verbose="error")
        stim_args = ["--stim", ",".join(stim)] if stim else []
        for options in options_list:
            with self.subTest(file=os.path.basename(path), options=options, stim=stim):
                expected, refusal = mne_events(raw, options, stim)
                got = self.decode(path, *stim_args, *driver_arguments(options))
                self.assertEqual(got["found"]["refusal"], refusal)
                if refusal == "none":
                    self.assertEqual(got["found"]["events"], expected)
                if not options:
                    streamed_refusal = next((t["refusal"] for t in got["traces"] if t["refusal"] != "none"), "none")
                    self.assertEqual(streamed_refusal, refusal)
                    if refusal in ("none", "short"):
                        self.assertEqual(got["streamed"], got["found"]["events"])
                    self.assertTrue(all(e[0] < got["next_sample"] for e in got["streamed"]))
        return got


class FiffgenLayouts(TriggerCase):
    # fiffgen arguments, the channels find_events takes by itself
    LAYOUTS = [
        (["--seconds", "3"], ["STI 014"]),
        (["--triggers", "steps", "--stim", "STI 001,STI101,STI 014"], ["STI101"]),
        (["--triggers", "steps", "--stim", "STI 001,STI 014"], ["STI 014"]),
        # a union: ties between channels 0 and 1, channel 4 repeats channel 0, a bad channel left out
        (["--triggers", "steps", "--stim", "STI 001,STI 002,STI 003,STI 004,STI 005,STI 006",
          "--bads", "STI 003"], ["STI 001", "STI 002", "STI 004", "STI 005", "STI 006"]),
        (["--triggers", "steps", "--skip", "2", "--seconds", "5"], ["STI 014"]),
        (["--triggers", "negative"], ["STI 014"]),
        (["--triggers", "adjacent", "--stim", "STI 001,STI 002"], ["STI 001", "STI 002"]),
    ]

    def test_events_agree_with_find_events_with_each_option(self):
        for args, channels in self.LAYOUTS:
            path = self.generate("layout_raw.fif", "--eeg", "2", "--seconds", "2", *args)
            got = self.assert_agrees(path)
            self.assertEqual(got["channels"], channels)

    def test_calibrations_truncate_as_find_events_does(self):
        # 0.7 as a single is just below 0.7: codes times it fall below whole numbers
        for sample_type in ["int16", "int32", "float", "double"]:
            for cal in ["0.7", "0.1", "3"]:
                path = self.generate("cal_raw.fif", "--eeg", "0", "--seconds", "2", "--triggers", "steps",
                                     "--stim-cal", cal, "--sample-type", sample_type)
                self.assert_agrees(path, [{}, {"consecutive": True}])

    def test_another_stimulus_channel_can_be_named(self):
        path = self.generate("named_raw.fif", "--eeg", "0", "--seconds", "2", "--triggers", "steps",
                             "--stim", "STI 014,STI 001,STI 002")
        self.assert_agrees(path, [{}, {"output": "step"}], stim=["STI 002"])
        self.assert_agrees(path, [{}], stim=["STI 001", "STI 002"])

    def test_how_the_samples_are_handed_over_does_not_matter(self):
        path = self.generate("pieces_raw.fif", "--eeg", "3", "--seconds", "3", "--skip", "1", "--triggers", "steps",
                             "--stim", "STI 001,STI 002,STI 003")
        outputs = [self.decode(path, "--piece", str(n)) for n in [1, 2, 367, 100003]]
        for out in outputs[1:]:
            self.assertEqual(out["streamed"], outputs[0]["streamed"])
            self.assertEqual(out["traces"], outputs[0]["traces"])

    def test_split_sets_join_on_each_files_first_and_last_codes(self):
        for args in [["--triggers", "steps"], ["--triggers", "steps", "--stim", "STI 001,STI 002,STI 003"],
                     ["--triggers", "negative", "--skip", "1"]]:
            with self.subTest(args=args):
                first = self.generate("split_raw.fif", "--eeg", "2", "--seconds", "6", *args,
                                      "--split-size", "1500000")
                raw = mne.io.read_raw_fif(first, verbose="error")
                self.assertGreater(len(raw.filenames), 2)
                per_channel = None
                previous = None
                for name in raw.filenames:
                    part = self.decode(name)
                    traces = part["traces"]
                    if per_channel is None:
                        per_channel = [[] for _ in traces]
                    for j, trace in enumerate(traces):
                        # At the join the previous file's last code decides.
                        if previous is not None and trace["first"] > previous[j]:
                            per_channel[j].append([part["first_sample"], previous[j], trace["first"]])
                        per_channel[j] += trace["events"]
                    previous = [t["last"] for t in traces]
                expected, refusal = mne_events(raw, {})
                self.assertEqual(refusal, "none")
                self.assertEqual(unite(per_channel), expected)


class MneWrittenFiles(TriggerCase):
    def save(self, name, data, names, *, first_samp=0, cal=None, fmt="single", bads=()):
        info = mne.create_info(list(names), 1000.0, ["stim"] * len(names))
        raw = mne.io.RawArray(np.asarray(data, dtype=float), info, first_samp=first_samp, verbose="error")
        with raw.info._unlock():
            for ch in raw.info["chs"]:
                if cal is not None:
                    ch["cal"] = cal
            raw.info["bads"] = list(bads)
        path = self.path(name)
        raw.save(path, fmt=fmt, verbose="error")
        return path

    def test_first_samples_fractions_and_negative_codes(self):
        rng = np.random.default_rng(7)
        n = 4000
        codes = np.zeros(n)
        for start in range(3, n - 20, 37):
            codes[start:start + rng.integers(2, 12)] = rng.choice([1, 2, 3, 4.99, 5, -3, 7.5, 255, -32768 + 9])
        codes[:4] = 6  # a code at the first sample
        path = self.save("fractions_raw.fif", [codes], ["STI 014"], first_samp=12345, fmt="double")
        got = self.assert_agrees(path)
        self.assertEqual(got["first_sample"], 12345)

    def test_channels_of_other_names_are_united(self):
        n = 3000
        s = np.arange(n)
        rows = [np.where(s % 100 < 4, 1, 0), np.where(s % 100 < 6, 2, 0), np.where((s + 50) % 150 < 3, 4, 0)]
        path = self.save("union_raw.fif", rows, ["TRIG1", "TRIG2", "TRIG3"], cal=0.5, fmt="int")
        got = self.assert_agrees(path)
        self.assertEqual(got["channels"], ["TRIG1", "TRIG2", "TRIG3"])

    def test_values_beyond_the_codes(self):
        # NaN and huge values become -2^63, which absolute values keep
        # negative: a step up from it is an onset but no offset, so the last
        # onset can be dropped at the end, all events can go, or find_events
        # fails.
        pulses = [(100, 110, 3), (900, 910, 5)]
        rows = [
            pulses + [(300, 310, np.nan), (700, 720, 1e300)],
            pulses + [(1990, 2000, np.nan)],
            [(0, 5, 5), (1990, 2000, np.nan)],  # its only offset comes first
            [(400, 500, 5), (500, 2000, -np.inf)],  # no offset at all
        ]
        for k, segments in enumerate(rows):
            with self.subTest(row=k):
                codes = np.zeros(2000)
                for begin, end, value in segments:
                    codes[begin:end] = value
                path = self.save(f"beyond{k}_raw.fif", [codes], ["STI 014"], fmt="double")
                got = self.assert_agrees(path, [{}, {"output": "step"}, {"consecutive": False}])
                self.assertGreater(got["traces"][0]["beyond"], 0)


class NumpyOrder(unittest.TestCase):
    def test_argsort_orders_ties_as_numpy_does(self):
        rng = np.random.default_rng(3)
        cases = [rng.integers(0, 3, size) for size in [0, 1, 2, 15, 16, 17, 40, 1000, 5000]]
        cases += [np.repeat(np.arange(50), 20), np.arange(300)[::-1], np.tile([5, 1, 3], 200),
                  rng.integers(-2**62, 2**62, 3000)]
        for keys in cases:
            with self.subTest(size=len(keys)):
                run = subprocess.run([DRIVER, "--argsort"], input=" ".join(map(str, keys.tolist())),
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                got = [int(line) for line in run.stdout.split()]
                self.assertEqual(got, np.argsort(np.asarray(keys, dtype=np.int64)).tolist())


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    FIFFGEN = os.path.abspath(sys.argv.pop(2))
    DRIVER = os.path.abspath(sys.argv.pop(1))
    # find_events reads MNE_STIM_CHANNEL from the environment and MNE's
    # configuration file: neither may choose the channels here.
    os.environ.pop("MNE_STIM_CHANNEL", None)
    os.environ["_MNE_FAKE_HOME_DIR"] = tempfile.mkdtemp()
    mne.set_log_level("error")
    unittest.main()
